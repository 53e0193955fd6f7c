/*
 * Keeps constant tables of fields and one table of categories that points into them, and answers
 * lookups by position, code, caption or field role. A category's place in its table is its tab
 * order and a field's place is its grid column, so moving an entry changes what every index taken
 * from it means. The lookups hand out pointers and references into the table itself, which last as
 * long as the program, and categoryIndex() needs exactly such a reference. The key functions join
 * a field's prefix and a record number into a working copy key.
 */
#include "records/Categories.h"

#include <array>
#include <charconv>

namespace tessarind::records {

namespace {

constexpr std::array<FieldDescription, 5> kWebFields{{
    {.prefix = "SN",
     .header = "Name",
     .role = FieldRole::Title,
     .widthTwips = 1500,
     .addBox = "SName",
     .changeBox = "SName",
     .addLabel = "Account name:",
     .changeLabel = "Account name:"},
    {.prefix = "SA",
     .header = "Address",
     .role = FieldRole::Address,
     .widthTwips = 1500,
     .addBox = "SURL",
     .changeBox = "SURL",
     .addLabel = "URL:",
     .changeLabel = "URL:",
     .addPreset = "http://",
     .addCursorOnFocus = 7},
    {.prefix = "UN",
     .header = "User name",
     .role = FieldRole::UserName,
     .widthTwips = 1057,
     .addBox = "UsName",
     .changeBox = "UsName",
     .addLabel = "User name:",
     .changeLabel = "User name:"},
    {.prefix = "PW",
     .header = "Password",
     .role = FieldRole::Password,
     .widthTwips = 1060,
     .isPassword = true,
     .addBox = "PassWord",
     .changeBox = "PassWord",
     .addLabel = "Password:",
     .changeLabel = "Password:"},
    {.prefix = "NC",
     .header = "Notes/ Comments",
     .role = FieldRole::Notes,
     .widthTwips = 2000,
     .addBox = "Comments",
     .changeBox = "Comments",
     .addLabel = "Notes:",
     .changeLabel = "Notes:"},
}};

// SN, UN, PW and NC are prefixes of web records too; only the section keeps an e-mail record's SN1
// apart from a web record's. The server fields keep the default role Other, so columnOf() can't
// find them and csvColumn names them for the export.
constexpr std::array<FieldDescription, 6> kEmailFields{{
    {.prefix = "SN",
     .header = "Name",
     .role = FieldRole::Title,
     .widthTwips = 1500,
     .addBox = "SName",
     .changeBox = "SName",
     .addLabel = "Account name:",
     .changeLabel = "Account name:"},
    {.prefix = "PO",
     .header = "POP3 Server",
     .widthTwips = 1056,
     .addBox = "POP3",
     .changeBox = "POP3",
     .addLabel = "POP3 server:",
     .changeLabel = "POP3 server:",
     .csvColumn = "POP3 server"},
    {.prefix = "SM",
     .header = "SMTP Server",
     .widthTwips = 1056,
     .addBox = "SMTP",
     .changeBox = "SMTP",
     .addLabel = "SMTP server:",
     .changeLabel = "SMTP server:",
     .csvColumn = "SMTP server"},
    {.prefix = "UN",
     .header = "User name",
     .role = FieldRole::UserName,
     .widthTwips = 1035,
     .addBox = "UsrName",
     .changeBox = "usrName",
     .addLabel = "User name:",
     .changeLabel = "User name:"},
    {.prefix = "PW",
     .header = "Password",
     .role = FieldRole::Password,
     .widthTwips = 1035,
     .isPassword = true,
     .addBox = "PassWord",
     .changeBox = "PassWord",
     .addLabel = "Password:",
     .changeLabel = "Password:"},
    {.prefix = "NC",
     .header = "Notes/ Comments",
     .role = FieldRole::Notes,
     .widthTwips = 1440,
     .addBox = "Comments",
     .changeBox = "Comments",
     .addLabel = "Comments:",
     .changeLabel = "Notes:"},
}};

// Some prefixes begin with others: In with Inf, MI with MIn. They stay distinct because a key
// counts only when nothing but a number follows the prefix: MIn3 is not a key of MI, since "n3" is
// no number. Prefixes are compared without regard to case, so a new one must differ from the
// others in more than case, and it must not contain a digit, which appendedRecords() relies on.
constexpr std::array<FieldDescription, 6> kMiscFields{{
    {.prefix = "MN",
     .header = "Name",
     .role = FieldRole::Title,
     .widthTwips = 1500,
     .addBox = "SName",
     .changeBox = "SName",
     .addLabel = "Name:",
     .changeLabel = "Name:"},
    {.prefix = "In",
     .header = "Information 1",
     .widthTwips = 1056,
     .addBox = "Inf1",
     .changeBox = "Inf1",
     .addLabel = "Info 1:",
     .changeLabel = "Info 1:",
     .csvColumn = "Info 1"},
    {.prefix = "MI",
     .header = "Information 2",
     .widthTwips = 1056,
     .addBox = "Inf2",
     .changeBox = "Inf2",
     .addLabel = "Info 2:",
     .changeLabel = "Info 2:",
     .csvColumn = "Info 2"},
    {.prefix = "MIn",
     .header = "Information 3",
     .widthTwips = 1035,
     .addBox = "Inf3",
     .changeBox = "Inf3",
     .addLabel = "Info 3:",
     .changeLabel = "Info 3:",
     .csvColumn = "Info 3"},
    {.prefix = "Inf",
     .header = "Information 4",
     .widthTwips = 1035,
     .addBox = "Inf4",
     .changeBox = "Inf4",
     .addLabel = "Info 4:",
     .changeLabel = "Info 4:",
     .csvColumn = "Info 4"},
    {.prefix = "NC",
     .header = "Notes/ Comments",
     .role = FieldRole::Notes,
     .widthTwips = 1440,
     .addBox = "Comments",
     .changeBox = "Comments",
     .addLabel = "Comments:",
     .changeLabel = "Comments:"},
}};

// The order is fixed by webCategory(), emailCategory() and miscCategory(), which use indexes 0, 1
// and 2. If kCategoryCount grows without a new entry here, the code still compiles and the last
// description is left empty, with no section and no fields.
const std::array<CategoryDescription, kCategoryCount> kCategories{{
    {.section = "Web",
     .code = "1",
     .tabCaption = "&Web sites",
     .frameName = "frmWebSites",
     .gridName = "WebData",
     .fields = kWebFields,
     .widthsAtEveryFill = false,
     .addressColumn = 1,
     .dialogs = {.add = "AddNewWeb",
                 .change = "ChangeWebData",
                 .confirm = "ConfirmDelete",
                 .changeButton = "cmdAdd"},
     .confirmsPassword = true,
     .hasStatusBar = true,
     .offersPasswordGenerator = true,
     .addEnablesChange = true,
     .addEnablesLaunchSite = true},
    {.section = "Email",
     .code = "2",
     .tabCaption = "&E-mail",
     .frameName = "frmEmail",
     .gridName = "EMailData",
     .fields = kEmailFields,
     .widthsAtEveryFill = true,
     .dialogs = {.add = "AddNewEmail",
                 .change = "ChangeEmailData",
                 .confirm = "ConfirmDeleteEmail",
                 .changeButton = "cmdChange"},
     .confirmsPassword = true,
     .hasStatusBar = true,
     .offersPasswordGenerator = true},
    {.section = "Misc",
     .code = "3",
     .tabCaption = "&Miscellaneous",
     .frameName = "frmMiscellaneous",
     .gridName = "MiscData",
     .fields = kMiscFields,
     .widthsAtEveryFill = true,
     .dialogs = {.add = "AddNewMisc",
                 .change = "ChangeMiscData",
                 .confirm = "ConfirmDeleteMisc",
                 .changeButton = "cmdChange"}},
}};

} // namespace

std::span<const CategoryDescription> categories() {
    return kCategories;
}

// The index is the distance from the start of the table, so the argument must be an element of it:
// the miscellaneous entry gives 2, while a copy of that entry would give a meaningless number.
std::size_t categoryIndex(const CategoryDescription& category) {
    return static_cast<std::size_t>(&category - kCategories.data());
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

// Codes are compared as text, not as numbers: "2" finds e-mail, but "02" or an empty code finds
// nothing.
const CategoryDescription* categoryByCode(std::string_view code) {
    for (const CategoryDescription& category : kCategories) {
        if (category.code == code)
            return &category;
    }
    return nullptr;
}

// The caption must include its accelerator mark: "&E-mail" is found, "E-mail" is not.
const CategoryDescription* categoryByTabCaption(std::string_view caption) {
    for (const CategoryDescription& category : kCategories) {
        if (category.tabCaption == caption)
            return &category;
    }
    return nullptr;
}

// Returns the first column with the role, so a category should give a role to one field only.
// Password is column 3 for web sites and 4 for e-mail, and Address gives -1 for e-mail, so callers
// must check the result before using it as an index.
int columnOf(const CategoryDescription& category, FieldRole role) {
    for (int column = 0; column < category.columnCount(); ++column) {
        // Several fields can share Other, so a match on it would pick an arbitrary one; it is
        // ruled out here and ends in -1.
        if (role != FieldRole::Other &&
            category.fields[static_cast<std::size_t>(column)].role == role)
            return column;
    }
    return -1;
}

std::string recordKey(std::string_view prefix, int recordNumber) {
    std::string key;
    formRecordKey(key, prefix, recordNumber);
    return key;
}

// Replaces whatever `key` held: "SN" and 12 give "SN12", even if the buffer still had "SN11" from
// the cell before.
void formRecordKey(std::string& key, std::string_view prefix, int recordNumber) {
    // Room for any 32-bit int, at most 10 digits and a sign, which is why the error code of
    // to_chars is not looked at.
    char digits[16];
    // to_chars writes no terminating NUL, so the end it returns is what bounds the digits appended
    // below.
    const auto end = std::to_chars(digits, digits + sizeof digits, recordNumber).ptr;
    key.assign(prefix);
    key.append(digits, end);
}

} // namespace tessarind::records
