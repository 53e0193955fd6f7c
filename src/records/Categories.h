#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tessarind::records {

// What a field holds where other programs have the same field (the copy commands, CSV files):
// Other for the fields only our categories have (the e-mail servers, the Info fields).
enum class FieldRole { Other, Title, UserName, Password, Address, Notes };

// One field of a category's records: its key prefix in the working copy, its grid column and
// its row on the add and change dialogs.
struct FieldDescription {
    std::string_view prefix; // the key is the prefix followed by the record number: SN12
    std::string_view header; // the column's header text (grid row 0)
    FieldRole role = FieldRole::Other;
    int widthTwips = 0;      // the column's width
    bool isPassword = false; // masked on screen unless the user asks to see it
    // The field's text box (objectName) and label on the add and on the change dialog.
    std::string_view addBox;
    std::string_view changeBox;
    std::string_view addLabel;
    std::string_view changeLabel;
    // The add dialog's text when it opens.
    std::string_view addPreset = {};
    // On the add dialog, every focus puts the cursor here (or at the end of a shorter text)
    // and selects nothing; -1 leaves the focus as it is.
    int addCursorOnFocus = -1;
    // A field of role Other: its column in a CSV export ("POP3 server", "Info 1").
    std::string_view csvColumn = {};
};

// The add, change and delete dialogs of a category.
struct DialogNames {
    std::string_view add;          // objectName of the add dialog: "AddNewWeb"
    std::string_view change;       // of the change dialog
    std::string_view confirm;      // of the delete dialog
    std::string_view changeButton; // the change dialog's first button: "cmdAdd" or "cmdChange"
};

// Everything that tells one category of records from another; the main window, its grids
// and the record dialogs are built from these descriptions.
struct CategoryDescription {
    std::string_view section;    // the working copy's section: "Web"
    std::string_view code;       // the category code the main window keeps: "1"
    std::string_view tabCaption; // the tab's caption, with its accelerator: "&Web sites"
    std::string_view frameName;  // objectName of the category's frame
    std::string_view gridName;   // objectName of the category's grid
    std::span<const FieldDescription> fields; // in column order
    // The web-site grid's widths are set once when the window is laid out; the other grids
    // get theirs at every fill.
    bool widthsAtEveryFill = false;
    // The column of the address that Launch site opens, or -1: only web-site records have one.
    int addressColumn = -1;
    DialogNames dialogs;
    // Add and change ask for the password twice and say so when the two differ.
    bool confirmsPassword = false;
    // The add and change dialogs have a status bar ("Done", a password mismatch).
    bool hasStatusBar = false;
    // The add and change dialogs offer a generated password, a way to show the password in
    // plain text and its estimated strength.
    bool offersPasswordGenerator = false;
    // Besides Delete, the menu items an add enables.
    bool addEnablesChange = false;
    bool addEnablesLaunchSite = false;

    int columnCount() const { return static_cast<int>(fields.size()); }
    bool launchSiteApplies() const { return addressColumn >= 0; }
};

// The password confirmation box of the dialogs that ask for it, below the password's row.
inline constexpr std::string_view kPasswordConfirmBox = "PassConfirm";
inline constexpr std::string_view kPasswordConfirmLabel = "Confirm:";

// The key of every category's record count.
inline constexpr std::string_view kRecordCountKey = "Number";

// How many categories there are: the size of any table kept per category.
inline constexpr std::size_t kCategoryCount = 3;

// The three categories in tab order: web sites, e-mail, miscellaneous.
std::span<const CategoryDescription> categories();
// The place of `category` (one of categories()) in tab order, from 0.
std::size_t categoryIndex(const CategoryDescription& category);

const CategoryDescription& webCategory();
const CategoryDescription& emailCategory();
const CategoryDescription& miscCategory();

// The category of this code ("1", "2", "3") or of this tab caption, compared exactly; null
// when there is none.
const CategoryDescription* categoryByCode(std::string_view code);
const CategoryDescription* categoryByTabCaption(std::string_view caption);

// The column of the category's field of this role, or -1 when it has none (miscellaneous
// records have neither user name nor password). Never for FieldRole::Other.
int columnOf(const CategoryDescription& category, FieldRole role);

// The key of a record's field: the prefix followed by the number in decimal, no leading
// zeros ("SN10", never "SN010").
std::string recordKey(std::string_view prefix, int recordNumber);
// The same into `key`, reusing its buffer: a grid fill forms one key per cell.
void formRecordKey(std::string& key, std::string_view prefix, int recordNumber);

} // namespace tessarind::records
