/*
 * Finds the record category for a group text taken from a file: the last path element is cut out
 * and trimmed, then compared with the categories' own group names, then with two lists of aliases,
 * and the web category takes whatever is left.
 */
#include "csv/GroupTab.h"

#include "csv/CsvColumns.h"
#include "platform/AsciiCase.h"
#include "records/Categories.h"

#include <algorithm>
#include <array>

namespace tessarind::csv {

namespace {

constexpr std::array<std::string_view, 3> kEmailGroups{"e-mail", "email", "mail"};
constexpr std::array<std::string_view, 4> kMiscGroups{"miscellaneous", "misc", "notes",
                                                      "secure notes"};

// Only blanks and tabs go. Text of nothing else must return early, since substr() throws when it
// starts at npos.
std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool isOneOf(std::string_view name, std::span<const std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [name](std::string_view n) { return platform::equalNoCase(n, name); });
}

} // namespace

const records::CategoryDescription& categoryOfGroup(std::string_view group) {
    // For "Root/E-mail" the separator is at 4, so the element starts at 5; after a trailing
    // separator it is empty.
    const std::size_t separator = group.find_last_of("/\\");
    const std::string_view last =
        trimmed(separator == std::string_view::npos ? group : group.substr(separator + 1));
    for (const records::CategoryDescription& category : records::categories()) {
        if (platform::equalNoCase(groupName(category), last))
            return category;
    }
    if (isOneOf(last, kEmailGroups))
        return records::emailCategory();
    if (isOneOf(last, kMiscGroups))
        return records::miscCategory();
    return records::webCategory();
}

} // namespace tessarind::csv
