/*
 * Translates between the words typed on the command line and the categories and columns of the
 * store. A field is identified by its key prefix: a column leads to its prefix, and the prefix to
 * a name. The way back walks the category's columns and compares the name of each, so both
 * directions rest on the same table. The tables are constant, and the functions keep no state.
 */
#include "cli/FieldNames.h"

#include "records/Categories.h"

#include <algorithm>
#include <array>

namespace tessarind::cli {

namespace {

// Names by key prefix: the prefixes tell the fields apart within each category.
constexpr std::array kNames{
    FieldName{"title", "SN"},    FieldName{"title", "MN"},    FieldName{"url", "SA"},
    FieldName{"username", "UN"}, FieldName{"password", "PW"}, FieldName{"notes", "NC"},
    FieldName{"pop3", "PO"},     FieldName{"smtp", "SM"},     FieldName{"info1", "In"},
    FieldName{"info2", "MI"},    FieldName{"info3", "MIn"},   FieldName{"info4", "Inf"},
};

// Paired with records::categories() by position: both lookups below use the index in one as the
// index in the other, so the two orders have to change together.
constexpr std::array<std::string_view, records::kCategoryCount> kCategoryNames{"web", "email",
                                                                               "misc"};

} // namespace

// The search stays within one category because a name may stand for several prefixes: "title" is
// both SN and MN, and the category decides which one is meant.
std::optional<int> fieldColumn(const records::CategoryDescription& category,
                               std::string_view name) {
    for (int column = 0; column < category.columnCount(); ++column) {
        if (fieldNameOf(category, column) == name)
            return column;
    }
    return std::nullopt;
}

// `column` is not checked and has to lie within the category's fields. A prefix that the table
// lacks gives an empty name, so a new field in the store needs an entry there.
std::string_view fieldNameOf(const records::CategoryDescription& category, int column) {
    const std::string_view prefix = category.fields[static_cast<std::size_t>(column)].prefix;
    const auto found = std::find_if(kNames.begin(), kNames.end(),
                                    [prefix](const FieldName& f) { return f.prefix == prefix; });
    return found != kNames.end() ? found->name : std::string_view{};
}

// True does not mean that the category at hand has the field; fieldColumn() answers that.
bool isFieldName(std::string_view name) {
    return std::any_of(kNames.begin(), kNames.end(),
                       [name](const FieldName& f) { return f.name == name; });
}

std::optional<int> passwordColumn(const records::CategoryDescription& category) {
    return fieldColumn(category, "password");
}

// The match is exact, including case. The result points into the shared category list, so the
// caller does not own it; an unknown name gives null.
const records::CategoryDescription* categoryNamed(std::string_view name) {
    for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
        if (kCategoryNames[i] == name)
            return &records::categories()[i];
    }
    return nullptr;
}

std::string_view categoryName(const records::CategoryDescription& category) {
    return kCategoryNames[records::categoryIndex(category)];
}

} // namespace tessarind::cli
