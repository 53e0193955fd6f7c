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
    const std::size_t cells = static_cast<std::size_t>(*count) * category.fields.size();
    records.cells.reserve(cells, 0);
    // Most texts are the stored bytes: the cells point into the parsed working copy.
    records.cells.viewInto(profile.sharedContents());
    std::string key;
    std::string copy;
    for (int record = 1; record <= *count; ++record) {
        for (const FieldDescription& field : category.fields) {
            formRecordKey(key, field.prefix, record);
            records.cells.push_back(profile.readProfileText(category.section, key, copy));
        }
    }
    return records;
}

std::string readField(const ProfileAccess& profile, const CategoryDescription& category, int record,
                      int column) {
    const std::string_view prefix = category.fields[static_cast<std::size_t>(column)].prefix;
    return profile.ReadProfileValue(category.section, recordKey(prefix, record), "");
}

} // namespace tessarind::records
