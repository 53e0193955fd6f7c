#include "records/CategoryRecords.h"

#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"

namespace tessarind::records {

std::optional<CategoryRecords> readCategory(const ProfileAccess& profile,
                                            const CategoryDescription& category) {
    // Nothing writes the working copy meanwhile: one change check serves every read.
    const auto batch = profile.readBatch();
    const std::optional<int> count = readRecordCount(profile, category);
    if (!count)
        return std::nullopt;
    CategoryRecords records{.count = *count, .cells = {}};
    records.cells.reserve(static_cast<std::size_t>(*count) * category.fields.size());
    std::string key;
    for (int record = 1; record <= *count; ++record) {
        for (const FieldDescription& field : category.fields) {
            formRecordKey(key, field.prefix, record);
            records.cells.push_back(profile.ReadProfileValue(category.section, key, ""));
        }
    }
    return records;
}

} // namespace tessarind::records
