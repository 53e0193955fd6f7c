#pragma once

#include <optional>
#include <string_view>

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::cli {

// The command line's names of a category's fields ("title", "username", "info1") and the
// options that set them ("--username", "--info1"; the title is the record's name).
struct FieldName {
    std::string_view name;
    std::string_view prefix; // the field's key prefix in the store
};

// The column of the field `name` in `category`, or nothing when the category has none.
std::optional<int> fieldColumn(const records::CategoryDescription& category, std::string_view name);
// The command line's name of the field in `column`.
std::string_view fieldNameOf(const records::CategoryDescription& category, int column);
// Whether any category has a field of this name.
bool isFieldName(std::string_view name);
// The column of the category's password, or nothing.
std::optional<int> passwordColumn(const records::CategoryDescription& category);

// The category named on the command line: "web", "email" or "misc".
const records::CategoryDescription* categoryNamed(std::string_view name);
std::string_view categoryName(const records::CategoryDescription& category);

} // namespace tessarind::cli
