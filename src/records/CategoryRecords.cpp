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
    // The buffer is sized once from the first records, with room to spare, so that a large
    // category is not copied over and over as it grows.
    constexpr int kSampledRecords = 32;
    records.cells.reserve(cells, 0);
    std::string key;
    for (int record = 1; record <= *count; ++record) {
        for (const FieldDescription& field : category.fields) {
            formRecordKey(key, field.prefix, record);
            records.cells.push_back(profile.ReadProfileValue(category.section, key, ""));
        }
        if (record == kSampledRecords && *count > kSampledRecords) {
            const std::size_t perRecord = records.cells.bytes() / kSampledRecords + 1;
            records.cells.reserve(cells, perRecord * static_cast<std::size_t>(*count) * 5 / 4);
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
