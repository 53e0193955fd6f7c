#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::csv {

// The columns of our CSV files, in file order: first the ten that other password keepers
// write in this order and may read by position (TOTP, Icon and the two dates stay empty in
// ours), then those that only our own categories have.
enum class Column {
    Group,
    Title,
    Username,
    Password,
    Url,
    Notes,
    Totp,
    Icon,
    LastModified,
    Created,
    Pop3Server,
    SmtpServer,
    Info1,
    Info2,
    Info3,
    Info4,
};

inline constexpr std::size_t kColumnCount = 16;

// Every column in file order.
inline constexpr std::array<Column, kColumnCount> kColumns{
    Column::Group,        Column::Title,   Column::Username,   Column::Password,
    Column::Url,          Column::Notes,   Column::Totp,       Column::Icon,
    Column::LastModified, Column::Created, Column::Pop3Server, Column::SmtpServer,
    Column::Info1,        Column::Info2,   Column::Info3,      Column::Info4,
};

// The column's name in our header row: "Group", "POP3 server".
std::string_view columnName(Column column);

// The text of a record's Group: the category's tab caption without its accelerator
// ("Web sites" for "&Web sites").
std::string_view groupName(const records::CategoryDescription& category);

// For each column, the index in the category's fields that holds it, or nothing when the
// category has no place for it (a URL for an e-mail record). Group, TOTP, Icon and the dates
// have no field anywhere.
using FieldPlaces = std::array<std::optional<std::size_t>, kColumnCount>;
const FieldPlaces& fieldPlaces(const records::CategoryDescription& category);

} // namespace tessarind::csv
