#include "csv/CsvColumns.h"

#include "records/Categories.h"

#include <string>

namespace tessarind::csv {

namespace {

constexpr std::array<std::string_view, kColumnCount> kNames{
    "Group",       "Title",       "Username", "Password", "URL",    "Notes",
    "POP3 server", "SMTP server", "Info 1",   "Info 2",   "Info 3", "Info 4",
};

FieldPlaces placesOf(const records::CategoryDescription& category) {
    FieldPlaces places{};
    for (std::size_t field = 0; field < category.fields.size(); ++field) {
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            if (kNames[column] == category.fields[field].csvColumn)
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
    return groupNames()[records::categoryIndex(category)];
}

const records::CategoryDescription* categoryByGroup(std::string_view group) {
    for (const records::CategoryDescription& category : records::categories()) {
        if (groupName(category) == group)
            return &category;
    }
    return nullptr;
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
