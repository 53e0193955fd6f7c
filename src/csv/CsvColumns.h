#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::csv {

// The columns of our CSV files, in file order: the six that other password keepers read by
// their names first, then those that only our own categories have.
enum class Column {
    Group,
    Title,
    Username,
    Password,
    Url,
    Notes,
    Pop3Server,
    SmtpServer,
    Info1,
    Info2,
    Info3,
    Info4,
};

inline constexpr std::size_t kColumnCount = 12;

// Every column in file order.
inline constexpr std::array<Column, kColumnCount> kColumns{
    Column::Group, Column::Title, Column::Username,   Column::Password,
    Column::Url,   Column::Notes, Column::Pop3Server, Column::SmtpServer,
    Column::Info1, Column::Info2, Column::Info3,      Column::Info4,
};

// The column's name in our header row: "Group", "POP3 server".
std::string_view columnName(Column column);

// The text of a record's Group: the category's tab caption without its accelerator
// ("Web sites" for "&Web sites").
std::string_view groupName(const records::CategoryDescription& category);

// The category whose Group is `group`, compared exactly; null for any other text.
const records::CategoryDescription* categoryByGroup(std::string_view group);

// For each column, the index in the category's fields that holds it, or nothing when the
// category has no place for it (a URL for an e-mail record). Group has no field anywhere.
using FieldPlaces = std::array<std::optional<std::size_t>, kColumnCount>;
const FieldPlaces& fieldPlaces(const records::CategoryDescription& category);

} // namespace tessarind::csv
