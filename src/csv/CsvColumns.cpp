/*
 * Maps record categories onto the fixed CSV columns. placesOf matches a category's fields to
 * columns, by role where roleOf knows one and by column name otherwise. The group texts and the
 * field places are each built for all categories on first use and kept in static arrays, so the
 * views and references handed out stay valid between calls.
 */
#include "csv/CsvColumns.h"

#include "records/Categories.h"

#include <string>

namespace tessarind::csv {

namespace {

// Indexed by the value of Column, so the order must follow the enum: Pop3Server is 10 and gives
// "POP3 server". placesOf also compares these texts with each field's `csvColumn`, so renaming one
// here without the other leaves that column empty.
constexpr std::array<std::string_view, kColumnCount> kNames{
    "Group",  "Title",  "Username",      "Password", "URL",         "Notes",
    "TOTP",   "Icon",   "Last Modified", "Created",  "POP3 server", "SMTP server",
    "Info 1", "Info 2", "Info 3",        "Info 4",
};

// The role of the field that a column of the first ten holds; Other for the rest.
records::FieldRole roleOf(Column column) {
    switch (column) {
    case Column::Title:
        return records::FieldRole::Title;
    case Column::Username:
        return records::FieldRole::UserName;
    case Column::Password:
        return records::FieldRole::Password;
    case Column::Url:
        return records::FieldRole::Address;
    case Column::Notes:
        return records::FieldRole::Notes;
    default:
        return records::FieldRole::Other;
    }
}

// A column that no field matches keeps an empty optional, and if two fields match the same column
// the later one wins. For example, a field at index 2 with the Password role sets places[3] to 2.
FieldPlaces placesOf(const records::CategoryDescription& category) {
    FieldPlaces places{};
    for (std::size_t field = 0; field < category.fields.size(); ++field) {
        const records::FieldDescription& described = category.fields[field];
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            const records::FieldRole role = roleOf(kColumns[column]);
            if (role != records::FieldRole::Other ? described.role == role
                                                  : described.csvColumn == kNames[column])
                places[column] = field;
        }
    }
    return places;
}

// Group texts, one per category in tab order; built once from the captions.
const std::array<std::string, records::kCategoryCount>& groupNames() {
    static const std::array<std::string, records::kCategoryCount> names = [] {
        std::array<std::string, records::kCategoryCount> result;
        const auto all = records::categories();
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (const char c : all[i].tabCaption) {
                if (c != '&')
                    result[i].push_back(c);
            }
        }
        return result;
    }();
    return names;
}

} // namespace

std::string_view columnName(Column column) {
    return kNames[static_cast<std::size_t>(column)];
}

std::string_view groupName(const records::CategoryDescription& category) {
    // The array was filled in the order of records::categories(), so categoryIndex has to give a
    // category's position in that same list.
    return groupNames()[records::categoryIndex(category)];
}

const FieldPlaces& fieldPlaces(const records::CategoryDescription& category) {
    static const std::array<FieldPlaces, records::kCategoryCount> places = [] {
        std::array<FieldPlaces, records::kCategoryCount> result{};
        const auto all = records::categories();
        for (std::size_t i = 0; i < all.size(); ++i)
            result[i] = placesOf(all[i]);
        return result;
    }();
    return places[records::categoryIndex(category)];
}

} // namespace tessarind::csv
