#include "recorddialogs/RecordDialog.h"

#include "forms/AccessibleName.h"
#include "forms/FinishAfter.h"
#include "forms/FormPlacement.h"
#include "forms/FormStack.h"
#include "forms/MessageService.h"
#include "forms/PasswordLineEdit.h"
#include "forms/RecordGrid.h"
#include "forms/StoredLineEdit.h"
#include "forms/StoredText.h"
#include "passwords/PasswordGenerator.h"
#include "passwords/PasswordStrength.h"
#include "recorddialogs/GridCells.h"
#include "recorddialogs/RecordsAsShown.h"
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/RecordEdits.h"
#include "records/Session.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

#include <cmath>
#include <system_error>

namespace tessarind::recorddialogs {

namespace {

using records::CategoryDescription;
using records::FieldDescription;

// The dialog's measures, in twips: a label and a text box a row, the buttons below.
constexpr int kMargin = 120;
constexpr int kLabelWidth = 1380;
constexpr int kBoxLeft = kMargin + kLabelWidth + 60;
constexpr int kBoxWidth = 3000;
constexpr int kRowHeight = 285;
constexpr int kRowPitch = 360;
constexpr int kFormWidth = kBoxLeft + kBoxWidth + kMargin;
constexpr int kButtonWidth = 975;
constexpr int kButtonHeight = 375;
// The row of Generate and the reveal check box below the confirmation, and the strength
// label's row below it.
constexpr int kHelperRowPitch = kButtonHeight + kRowPitch - kRowHeight;
constexpr int kRevealLeft = kBoxLeft + kButtonWidth + 120;

QByteArray name(std::string_view latin1) {
    return {latin1.data(), static_cast<qsizetype>(latin1.size())};
}

} // namespace

RecordDialog::RecordDialog(const CategoryDescription& category, Purpose purpose,
                           records::Session& session, forms::MessageService& messages,
                           forms::RecordGrid& grid, QWidget* parent)
    : forms::FixedDialog(parent), category_(category), purpose_(purpose), session_(session),
      messages_(messages), grid_(grid) {
    const bool adding = purpose_ == Purpose::Add;
    setObjectName(forms::fromStored(adding ? category.dialogs.add : category.dialogs.change));
    setWindowTitle(adding ? QStringLiteral("Add new account")
                          : QStringLiteral("Change account information"));
    buildRows();
    if (!adding)
        Form_Load();
}

void RecordDialog::buildRows() {
    const bool adding = purpose_ == Purpose::Add;
    auto* form = new QWidget(this);
    int top = kMargin;
    auto addRow = [&](std::string_view boxName, std::string_view label, bool password) {
        const int rowTop = top;
        top += kRowPitch;
        // Created in the order of the rows, which is the tab order.
        forms::StoredLineEdit* box =
            password ? forms::placed<forms::PasswordLineEdit>(
                           form, name(boxName).constData(),
                           forms::twipsRect(kBoxLeft, rowTop, kBoxWidth, kRowHeight))
                     : forms::placed<forms::StoredLineEdit>(
                           form, name(boxName).constData(),
                           forms::twipsRect(kBoxLeft, rowTop, kBoxWidth, kRowHeight));
        QLabel* caption = forms::placedLabel(
            form, ("Label" + name(boxName)).constData(), forms::fromStored(label),
            forms::twipsRect(kMargin, rowTop, kLabelWidth, kRowHeight));
        forms::nameAfterLabel(caption, box);
        return box;
    };
    int helpersTop = -1; // none
    for (const FieldDescription& field : category_.fields) {
        forms::StoredLineEdit* box =
            addRow(adding ? field.addBox : field.changeBox,
                   adding ? field.addLabel : field.changeLabel, field.isPassword);
        if (adding) {
            box->setText(forms::fromStored(field.addPreset));
            box->setCursorOnFocus(field.addCursorOnFocus);
        }
        boxes_.push_back(box);
        if (!field.isPassword)
            continue;
        passwordBox_ = static_cast<forms::PasswordLineEdit*>(box);
        if (category_.confirmsPassword) {
            PassConfirm_ = static_cast<forms::PasswordLineEdit*>(
                addRow(records::kPasswordConfirmBox, records::kPasswordConfirmLabel, true));
        }
        // The helpers' rows go right below the password's.
        if (category_.offersPasswordGenerator) {
            helpersTop = top;
            top += kHelperRowPitch + kRowPitch;
        }
    }

    const int buttonsTop = top + 60;
    const int saveLeft = kFormWidth - kMargin - 2 * kButtonWidth - 120;
    saveButton_ = forms::placedButton(
        form, name(adding ? std::string_view("cmdAdd") : category_.dialogs.changeButton),
        adding ? QStringLiteral("&Add") : QStringLiteral("C&hange"),
        forms::twipsRect(saveLeft, buttonsTop, kButtonWidth, kButtonHeight));
    cmdCancel_ = forms::placedButton(
        form, "cmdCancel", QStringLiteral("&Cancel"),
        forms::twipsRect(saveLeft + kButtonWidth + 120, buttonsTop, kButtonWidth, kButtonHeight));
    form->setFixedSize(forms::twipsSize(kFormWidth, buttonsTop + kButtonHeight + kMargin));
    // Enter means the save button from any text box, and nothing while it is disabled; a
    // focused Cancel takes Enter itself.
    saveButton_->setDefault(true);
    cmdCancel_->setAutoDefault(true);
    // Made after Cancel, so that they follow it in the tab order.
    if (helpersTop >= 0)
        buildPasswordHelpers(form, helpersTop);

    if (category_.hasStatusBar)
        StatusBar_ = forms::addStatusBar(this);
    forms::stackFormAndStatusBar(this, form, StatusBar_);
    boxes_.front()->setFocus();

    if (adding)
        connect(saveButton_, &QPushButton::clicked, this, &RecordDialog::cmdAdd_Click);
    else
        connect(saveButton_, &QPushButton::clicked, this, &RecordDialog::cmdChange_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &RecordDialog::cmdCancel_Click);
}

void RecordDialog::buildPasswordHelpers(QWidget* form, int top) {
    QPushButton* cmdGenerate =
        forms::placedButton(form, "cmdGenerate", QStringLiteral("&Generate"),
                            forms::twipsRect(kBoxLeft, top, kButtonWidth, kButtonHeight));
    // Enter stays the save button's, also while Generate has the focus.
    cmdGenerate->setAutoDefault(false);
    auto* chkReveal = forms::placed<QCheckBox>(
        form, "chkReveal",
        forms::twipsRect(kRevealLeft, top, kBoxLeft + kBoxWidth - kRevealLeft, kButtonHeight));
    chkReveal->setText(QStringLiteral("&Show password"));
    lblStrength_ = forms::placedLabel(
        form, "lblStrength", QString(),
        forms::twipsRect(kBoxLeft, top + kHelperRowPitch, kBoxWidth, kRowHeight));

    // Besides their Alt accelerators, from anywhere in the dialog.
    auto* generateKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(generateKey, &QShortcut::activated, cmdGenerate, &QPushButton::click);
    auto* revealKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(revealKey, &QShortcut::activated, chkReveal, &QCheckBox::click);

    connect(cmdGenerate, &QPushButton::clicked, this, &RecordDialog::cmdGenerate_Click);
    connect(chkReveal, &QCheckBox::toggled, this, &RecordDialog::chkReveal_Click);
    connect(passwordBox_, &QLineEdit::textChanged, this, &RecordDialog::showStrength);
    showStrength();
}

void RecordDialog::cmdGenerate_Click() {
    std::string generated;
    try {
        passwords::PasswordGenerator generator = randomSource_
                                                     ? passwords::PasswordGenerator(randomSource_)
                                                     : passwords::PasswordGenerator();
        generated = generator.generate();
    } catch (const std::system_error&) {
        // The kernel gave no random bytes: the boxes keep what they hold, and the program
        // goes on (an exception must not leave this slot).
        messages_.tell(this, forms::noRandomPassword());
        return;
    }
    const QString password = forms::fromStored(generated);
    passwordBox_->setText(password);
    if (PassConfirm_ != nullptr)
        PassConfirm_->setText(password);
}

void RecordDialog::chkReveal_Click(bool revealed) {
    passwordBox_->setRevealed(revealed);
    if (PassConfirm_ != nullptr)
        PassConfirm_->setRevealed(revealed);
}

void RecordDialog::showStrength() {
    const double bits = passwords::estimatedStrengthBits(forms::toStored(passwordBox_->text()));
    lblStrength_->setText(QStringLiteral("Strength: %1 bits").arg(std::lround(bits)));
}

void RecordDialog::Form_Load() {
    // The record of the grid's current row, field by field; every box's change enables the
    // button, so that only a change by the user leaves it enabled.
    for (forms::StoredLineEdit* box : boxes_)
        connect(box, &QLineEdit::textChanged, this, &RecordDialog::field_Change);
    if (PassConfirm_ != nullptr)
        connect(PassConfirm_, &QLineEdit::textChanged, this, &RecordDialog::field_Change);
    // Read from the record as the session holds it, not from what a view of it shows.
    const int record = grid_.currentRow();
    const auto batch = session_.profile().readBatch();
    for (int column = 0; column < category_.columnCount(); ++column) {
        grid_.setCurrentColumn(column);
        const FieldDescription& field = category_.fields[static_cast<std::size_t>(column)];
        const QString cell =
            forms::fromStored(records::readField(session_.profile(), category_, record, column));
        boxes_[static_cast<std::size_t>(column)]->setText(cell);
        if (field.isPassword && PassConfirm_ != nullptr)
            PassConfirm_->setText(cell);
    }
    saveButton_->setEnabled(false);
}

void RecordDialog::field_Change() {
    saveButton_->setEnabled(true);
}

bool RecordDialog::passwordsMatch() {
    if (PassConfirm_ == nullptr)
        return true;
    for (std::size_t column = 0; column < boxes_.size(); ++column) {
        if (category_.fields[column].isPassword && boxes_[column]->text() != PassConfirm_->text()) {
            showStatus(QStringLiteral("The passwords do not match"));
            return false;
        }
    }
    return true;
}

std::vector<std::string> RecordDialog::typedFields() const {
    std::vector<std::string> fields;
    fields.reserve(boxes_.size());
    for (const forms::StoredLineEdit* box : boxes_)
        fields.push_back(forms::toStored(box->text()));
    return fields;
}

void RecordDialog::writeRow(int row) {
    for (int column = 0; column < category_.columnCount(); ++column)
        writeCell(grid_, row, column, boxes_[static_cast<std::size_t>(column)]->text());
}

void RecordDialog::showStatus(const QString& message) {
    if (StatusBar_ != nullptr)
        StatusBar_->showMessage(message);
}

void RecordDialog::cmdAdd_Click() {
    if (!passwordsMatch())
        return;
    // Another program's edit since the dialog opened: the new record goes after the records as
    // they are now (the list shows them all once the dialog closes). Only a count that cannot
    // take it ends the add.
    if (!recordsAsShown(session_, grid_)) {
        const std::optional<int> now = session_.recordCount(category_);
        if (!now || *now >= records::kMaxRecordCount) {
            messages_.tell(this, forms::recordsChangedElsewhere());
            done(Rejected);
            return;
        }
        ValofN = QString::number(*now);
    }
    const int count = ValofN.toInt();
    const int added = count + 1;
    if (!session_.save(records::addRecord(category_, count, typedFields()))) {
        messages_.tell(this, forms::saveFailure());
        return;
    }
    // Every record is shown again, the new one last.
    grid_.setFilter(QString());
    grid_.setRows(count + 2);
    writeRow(added);
    showStatus(QStringLiteral("Done"));
    forms::finishAfter(*this, Accepted, [this] { emit recordAdded(); });
}

void RecordDialog::cmdChange_Click() {
    if (!passwordsMatch() || !stillAsShown())
        return;
    const int record = ValofN.toInt();
    // Every field is written; the ones the user left as they were shown keep their bytes,
    // read from the working copy as the session holds it.
    records::KeyWrites writes = records::changeRecord(category_, record, typedFields());
    records::keepUnchangedValues(session_.profile(), writes);
    if (!session_.save(writes)) {
        messages_.tell(this, forms::saveFailure());
        return;
    }
    writeRow(record);
    showStatus(QStringLiteral("Done"));
    done(Accepted);
}

bool RecordDialog::stillAsShown() {
    if (recordsAsShown(session_, grid_))
        return true;
    // The record count or the record this dialog was opened on may have moved.
    messages_.tell(this, forms::recordsChangedElsewhere());
    done(Rejected);
    return false;
}

void RecordDialog::cmdCancel_Click() {
    done(Rejected);
}

} // namespace tessarind::recorddialogs
