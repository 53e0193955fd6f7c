#pragma once

#include "forms/FixedDialog.h"
#include "passwords/PasswordGenerator.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QStatusBar;

namespace tessarind::forms {
class MessageService;
class PasswordLineEdit;
class RecordGrid;
class StoredLineEdit;
} // namespace tessarind::forms

namespace tessarind::records {
struct CategoryDescription;
class Session;
} // namespace tessarind::records

namespace tessarind::recorddialogs {

// The add and the change dialog of every category, built from its description: one text box
// a field in column order (with the password's confirmation below the password where the
// category asks for it), the save and Cancel buttons and, where the category has one, a
// status bar. Where the category offers it, Generate fills the password and its confirmation
// with a new password, a check box shows both in plain text, and a label gives the password's
// estimated strength as the user types; these come after Cancel in the tab order and never
// take Enter from the save button.
//
// A save writes the record's keys as one batch and commits them; only once the store holds
// them does the grid show the record, and the dialog then ends with Accepted. A save that
// did not reach the store changes nothing on screen and keeps the dialog open with what the
// user typed. Cancel ends it with Rejected. The opener enables the main window again on
// finished(int) and deletes the dialog.
class RecordDialog : public forms::FixedDialog {
    Q_OBJECT
public:
    enum class Purpose { Add, Change };

    // A change dialog loads the record of the grid's current row at once.
    RecordDialog(const records::CategoryDescription& category, Purpose purpose,
                 records::Session& session, forms::MessageService& messages,
                 forms::RecordGrid& grid, QWidget* parent = nullptr);

    const records::CategoryDescription& category() const { return category_; }
    Purpose purpose() const { return purpose_; }

    // Handed over by the main window: the record count for an add, the record's number for
    // a change.
    QString ValofN;

    // Where Generate draws its random bytes: the kernel unless a test hands in another.
    void setPasswordRandomSource(passwords::PasswordGenerator::RandomBytes source) {
        randomSource_ = std::move(source);
    }

signals:
    // An add reached the store and the grid shows it; emitted before finished(int).
    void recordAdded();

private:
    void buildRows();
    // Generate, the reveal check box and the strength label, in the row reserved at `top`.
    void buildPasswordHelpers(QWidget* form, int top);
    void Form_Load();
    void field_Change();
    void cmdAdd_Click();
    void cmdChange_Click();
    void cmdCancel_Click();
    void cmdGenerate_Click();
    void chkReveal_Click(bool revealed);
    void showStrength();
    // Compares the password and its confirmation exactly; says so when they differ.
    bool passwordsMatch();
    // False, after telling the user and closing, when another program moved the records
    // since the grid was filled.
    bool stillAsShown();
    std::vector<std::string> typedFields() const;
    void writeRow(int row);
    void showStatus(const QString& text);

    const records::CategoryDescription& category_;
    const Purpose purpose_;
    records::Session& session_;
    forms::MessageService& messages_;
    forms::RecordGrid& grid_;
    std::vector<forms::StoredLineEdit*> boxes_; // one a field, in column order
    forms::PasswordLineEdit* passwordBox_ = nullptr;
    forms::PasswordLineEdit* PassConfirm_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QStatusBar* StatusBar_ = nullptr;
    QLabel* lblStrength_ = nullptr;
    passwords::PasswordGenerator::RandomBytes randomSource_;
};

} // namespace tessarind::recorddialogs
