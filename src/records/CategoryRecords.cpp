#include "records/CategoryRecords.h"

#include "platform/AsciiCase.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/Utf8.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {

namespace {

// The record number at the end of `key` as recordKey() writes it (decimal, no leading zero),
// and where the digits begin; number 0 when the key does not end so.
struct NumberedKey {
    int number = 0;
    std::size_t stem = 0;
};

NumberedKey numberAtEnd(std::string_view key) {
    std::size_t stem = key.size();
    while (stem > 0 && key[stem - 1] >= '0' && key[stem - 1] <= '9')
        --stem;
    if (stem == key.size() || key.size() - stem > 9 || key[stem] == '0')
        return {};
    int number = 0;
    for (const char c : key.substr(stem))
        number = number * 10 + (c - '0');
    return {number, stem};
}

} // namespace

std::optional<CategoryRecords> readCategory(const ProfileAccess& profile,
                                            const CategoryDescription& category) {
    // Nothing writes the working copy meanwhile: one change check serves every read.
    const auto batch = profile.readBatch();
    const std::optional<int> count = readRecordCount(profile, category);
    if (!count)
        return std::nullopt;
    CategoryRecords records{.count = *count, .cells = {}};
    const std::size_t fields = category.fields.size();
    const std::size_t cells = static_cast<std::size_t>(*count) * fields;
    // Most texts are the stored bytes: the cells point into the parsed working copy.
    records.cells.viewInto(profile.sharedContents());
    // Every cell starts empty, as a missing key reads. One pass over the section's key lines
    // puts each record key's value in its cell: a lookup for each of half a million keys
    // would take several times as long. The first line of a key is the one a lookup finds.
    records.cells.resize(cells);
    std::vector<bool> placed(cells, false);
    std::string copy;
    // A prefix that ends in a digit leaves the number's digits ambiguous: such a key is
    // matched against each prefix in turn.
    const bool prefixesEndInDigits =
        std::any_of(category.fields.begin(), category.fields.end(), [](const FieldDescription& f) {
            return !f.prefix.empty() && f.prefix.back() >= '0' && f.prefix.back() <= '9';
        });
    const auto place = [&](std::size_t field, int number, std::string_view value) {
        if (number < 1 || number > *count)
            return;
        const std::size_t cell = static_cast<std::size_t>(number - 1) * fields + field;
        if (placed[cell])
            return;
        placed[cell] = true;
        // Most values are short ASCII, shown as stored.
        records.cells.assign(cell, value.size() <= kMaxValueCharacters && isAscii(value)
                                       ? value
                                       : ProfileAccess::shownText(value, copy));
    };
    profile.forEachStoredLine(category.section, [&](std::string_view key, std::string_view value) {
        if (prefixesEndInDigits) {
            for (std::size_t field = 0; field < fields; ++field) {
                const std::string_view prefix = category.fields[field].prefix;
                if (key.size() > prefix.size() &&
                    platform::equalNoCase(key.substr(0, prefix.size()), prefix)) {
                    const NumberedKey numbered = numberAtEnd(key.substr(prefix.size()));
                    if (numbered.stem == 0)
                        place(field, numbered.number, value);
                }
            }
            return;
        }
        const NumberedKey numbered = numberAtEnd(key);
        if (numbered.number == 0)
            return;
        const std::string_view stem = key.substr(0, numbered.stem);
        for (std::size_t field = 0; field < fields; ++field) {
            if (platform::equalNoCase(stem, category.fields[field].prefix))
                place(field, numbered.number, value);
        }
    });
    return records;
}

std::string readField(const ProfileAccess& profile, const CategoryDescription& category, int record,
                      int column) {
    const std::string_view prefix = category.fields[static_cast<std::size_t>(column)].prefix;
    return profile.ReadProfileValue(category.section, recordKey(prefix, record), "");
}

} // namespace tessarind::records
