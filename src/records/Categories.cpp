#include "records/Categories.h"

#include <array>
#include <charconv>

namespace tessarind::records {

namespace {

constexpr std::array<FieldDescription, 5> kWebFields{{
    {"SN", "Name", 1500, false},
    {"SA", "Address", 1500, false},
    {"UN", "User name", 1057, false},
    {"PW", "Password", 1060, true},
    {"NC", "Notes/ Comments", 2000, false},
}};

constexpr std::array<FieldDescription, 6> kEmailFields{{
    {"SN", "Name", 1500, false},
    {"PO", "POP3 Server", 1056, false},
    {"SM", "SMTP Server", 1056, false},
    {"UN", "User name", 1035, false},
    {"PW", "Password", 1035, true},
    {"NC", "Notes/ Comments", 1440, false},
}};

constexpr std::array<FieldDescription, 6> kMiscFields{{
    {"MN", "Name", 1500, false},
    {"In", "Information 1", 1056, false},
    {"MI", "Information 2", 1056, false},
    {"MIn", "Information 3", 1035, false},
    {"Inf", "Information 4", 1035, false},
    {"NC", "Notes/ Comments", 1440, false},
}};

const std::array<CategoryDescription, 3> kCategories{{
    {"Web", "1", "&Web sites", "frmWebSites", "WebData", kWebFields, false, true, 1},
    {"Email", "2", "&E-mail", "frmEmail", "EMailData", kEmailFields, true, false, -1},
    {"Misc", "3", "&Miscellaneous", "frmMiscellaneous", "MiscData", kMiscFields, true, false, -1},
}};

} // namespace

std::span<const CategoryDescription> categories() {
    return kCategories;
}

const CategoryDescription& webCategory() {
    return kCategories[0];
}
const CategoryDescription& emailCategory() {
    return kCategories[1];
}
const CategoryDescription& miscCategory() {
    return kCategories[2];
}

const CategoryDescription* categoryByCode(std::string_view code) {
    for (const CategoryDescription& category : kCategories) {
        if (category.code == code)
            return &category;
    }
    return nullptr;
}

const CategoryDescription* categoryByTabCaption(std::string_view caption) {
    for (const CategoryDescription& category : kCategories) {
        if (category.tabCaption == caption)
            return &category;
    }
    return nullptr;
}

std::string recordKey(std::string_view prefix, int recordNumber) {
    std::string key;
    formRecordKey(key, prefix, recordNumber);
    return key;
}

void formRecordKey(std::string& key, std::string_view prefix, int recordNumber) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, recordNumber).ptr;
    key.assign(prefix);
    key.append(digits, end);
}

} // namespace tessarind::records
