#include "records/RecordCount.h"

#include "records/Categories.h"
#include "records/ProfileAccess.h"

namespace tessarind::records {

std::optional<int> parseRecordCount(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    int count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        count = count * 10 + (c - '0');
        // Checked at every digit, so a long run of digits can never overflow.
        if (count > kMaxRecordCount)
            return std::nullopt;
    }
    return count;
}

std::optional<int> readRecordCount(const ProfileAccess& profile,
                                   const CategoryDescription& category) {
    return parseRecordCount(profile.ReadProfileValue(category.section, kRecordCountKey, "0"));
}

} // namespace tessarind::records
