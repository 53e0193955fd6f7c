/*
 * Lets the user replace one stored value at a time, the name or the password. The constructor
 * reads both values, has Form_Load() build and connect the controls, and only then fills in the
 * name and keeps the password for comparison. The option buttons switch the mode, which enables
 * one frame and sets tmpStore_; Change goes by tmpStore_ to pick the value that saveOne() writes.
 * Password mode has a second gate: the new-password boxes take input only while the
 * current-password box equals readCurP_. A failed save is reported and leaves the dialog open.
 */
#include "identity/ChangeUserProfile.h"

#include "forms/AccessibleName.h"
#include "forms/FinishAfter.h"
#include "forms/FormPlacement.h"
#include "forms/FormStack.h"
#include "forms/MessageService.h"
#include "forms/PasswordLineEdit.h"
#include "forms/StoredLineEdit.h"
#include "forms/StoredText.h"
#include "forms/WipedText.h"
#include "records/Session.h"
#include "records/UserSection.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <array>

namespace tessarind::identity {

namespace {

// Saves a single entry of the general section, put into its stored form first. False means the
// save failed, and the caller must then keep the dialog open.
bool saveOne(records::Session& session, std::string_view key, const QString& value) {
    const std::array<platform::IniEntry, 1> change{
        {{std::string(records::kGeneralSection), std::string(key), forms::toStored(value)}}};
    return session.save(change);
}

} // namespace

ChangeUserProfile::ChangeUserProfile(records::Session& session, forms::MessageService& messages,
                                     QWidget* parent)
    : forms::FixedDialog(parent), session_(session), messages_(messages) {
    const records::ProfileAccess& profile = session_.profile();
    const QString storedPassword = forms::fromStored(
        profile.ReadProfileValue(records::kGeneralSection, records::kPasswordKey, ""));
    const QString storedName = forms::fromStored(
        profile.ReadProfileValue(records::kGeneralSection, records::kUserNameKey, ""));

    // Creates the controls, so it must run before anything below touches usrName_.
    Form_Load();

    usrName_->setText(storedName);
    // The whole name is selected, so that typing replaces it.
    usrName_->setSelection(0, static_cast<int>(storedName.size()));
    // Set after the connections are made, which is harmless because nothing has changed curPass_
    // yet and curPass_Change() has not run.
    readCurP_ = storedPassword;
}

ChangeUserProfile::~ChangeUserProfile() {
    forms::wipeText(readCurP_);
}

void ChangeUserProfile::Form_Load() {
    setWindowTitle(QStringLiteral("Change user profile"));

    // The form's controls stand where its twips put them; the status bar runs below them.
    auto* form = new QWidget(this);
    // At 15 twips to the pixel this is 360 x 200 pixels.
    form->setFixedSize(forms::twipsSize(5400, 3000));

    // The option buttons carry no caption; the frame beside each one names it.
    Option1_ = forms::placed<QRadioButton>(form, "Option1", forms::twipsRect(120, 150, 300, 285));
    Option1_->setAccessibleName(QStringLiteral("Name"));
    Option2_ = forms::placed<QRadioButton>(form, "Option2", forms::twipsRect(120, 1080, 300, 285));
    Option2_->setAccessibleName(QStringLiteral("Password"));
    // Checked before the signals are connected, so Option1_Click() does not run at the opening.
    // The name mode is therefore set up by hand further down, and tmpStore_ starts as Name by its
    // initializer.
    Option1_->setChecked(true);

    Frame1_ = forms::placed<QGroupBox>(form, "Frame1", forms::twipsRect(480, 60, 4800, 780));
    Frame1_->setTitle(QStringLiteral("Name"));
    // Places inside a frame count from the frame's corner: (120, 360) in a frame at (480, 60) is
    // (600, 420) on the form, or pixel (40, 28).
    usrName_ = forms::placed<forms::StoredLineEdit>(Frame1_, "usrName",
                                                    forms::twipsRect(120, 360, 4560, 285));
    // The name box has no label of its own: its frame's title names it.
    usrName_->setAccessibleName(Frame1_->title());

    Frame2_ = forms::placed<QGroupBox>(form, "Frame2", forms::twipsRect(480, 990, 4800, 1440));
    Frame2_->setTitle(QStringLiteral("Password"));
    Label1_ = forms::placedLabel(Frame2_, "Label1", QStringLiteral("Current password:"),
                                 forms::twipsRect(120, 360, 2220, 285));
    curPass_ = forms::placed<forms::PasswordLineEdit>(Frame2_, "curPass",
                                                      forms::twipsRect(2400, 360, 2280, 285));
    Label2_ = forms::placedLabel(Frame2_, "Label2", QStringLiteral("New password:"),
                                 forms::twipsRect(120, 720, 2220, 285));
    newPass_ = forms::placed<forms::PasswordLineEdit>(Frame2_, "newPass",
                                                      forms::twipsRect(2400, 720, 2280, 285));
    Label3_ = forms::placedLabel(Frame2_, "Label3", QStringLiteral("Confirm new password:"),
                                 forms::twipsRect(120, 1080, 2220, 285));
    newPassConfirm_ = forms::placed<forms::PasswordLineEdit>(
        Frame2_, "newPassConfirm", forms::twipsRect(2400, 1080, 2280, 285));
    forms::nameAfterLabel(Label1_, curPass_);
    forms::nameAfterLabel(Label2_, newPass_);
    forms::nameAfterLabel(Label3_, newPassConfirm_);

    cmdChange_ = forms::placedButton(form, "cmdChange", QStringLiteral("C&hange"),
                                     forms::twipsRect(3480, 2520, 855, 375));
    cmdCancel_ = forms::placedButton(form, "cmdCancel", QStringLiteral("&Cancel"),
                                     forms::twipsRect(4425, 2520, 855, 375));
    // Enter performs Change wherever the focus is; no other button takes it.
    cmdChange_->setDefault(true);
    // A focused Cancel takes Enter itself; from anywhere else Enter means the default button,
    // and nothing at all while that is disabled.
    cmdCancel_->setAutoDefault(true);

    StatusBar_ = forms::addStatusBar(this);
    StatusBar_->showMessage(QStringLiteral("Only one item can be changed at one time"));

    // Name mode: the password frame and the current password are disabled; the new-password
    // rows stay locked until the current password is matched.
    Frame2_->setEnabled(false);
    Label1_->setEnabled(false);
    curPass_->setEnabled(false);
    // These four are disabled in their own right, not only through the frame, so enabling Frame2_
    // does not open them; only curPass_Change() does.
    Label2_->setEnabled(false);
    newPass_->setEnabled(false);
    Label3_->setEnabled(false);
    newPassConfirm_->setEnabled(false);

    forms::stackFormAndStatusBar(this, form, StatusBar_);

    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain from start to end.
    setTabOrder(Option1_, Option2_);
    setTabOrder(Option2_, usrName_);
    setTabOrder(usrName_, curPass_);
    setTabOrder(curPass_, newPass_);
    setTabOrder(newPass_, newPassConfirm_);
    setTabOrder(newPassConfirm_, cmdChange_);
    setTabOrder(cmdChange_, cmdCancel_);

    // One switch toggles both buttons, the one chosen and the one left. Acting only on the chosen
    // one runs a single handler for each switch.
    connect(Option1_, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            Option1_Click();
    });
    connect(Option2_, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            Option2_Click();
    });
    connect(curPass_, &QLineEdit::textChanged, this, &ChangeUserProfile::curPass_Change);
    connect(cmdChange_, &QPushButton::clicked, this, &ChangeUserProfile::cmdChange_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &ChangeUserProfile::cmdCancel_Click);
}

// Neither mode switch clears a text or touches the new-password rows: those follow only the
// current-password check, and a disabled frame keeps everything inside it from input.
void ChangeUserProfile::Option1_Click() {
    tmpStore_ = ChangeMode::Name;
    Frame1_->setEnabled(true);
    usrName_->setEnabled(true);
    Frame2_->setEnabled(false);
    curPass_->setEnabled(false);
    Label1_->setEnabled(false);
}

// The new-password rows come back as the last check left them: open if the current password was
// matched before a detour to the name, locked otherwise.
void ChangeUserProfile::Option2_Click() {
    tmpStore_ = ChangeMode::Password;
    Frame1_->setEnabled(false);
    usrName_->setEnabled(false);
    Frame2_->setEnabled(true);
    curPass_->setEnabled(true);
    Label1_->setEnabled(true);
}

// Runs at each edit of the current password, so changing a matched text locks the rows again,
// while what was typed in them stays. It does not run at the opening: the rows start locked even
// if the stored password is empty like the box.
void ChangeUserProfile::curPass_Change() {
    const bool matched = curPass_->text() == readCurP_;
    newPass_->setEnabled(matched);
    newPassConfirm_->setEnabled(matched);
    Label2_->setEnabled(matched);
    Label3_->setEnabled(matched);
}

void ChangeUserProfile::cmdChange_Click() {
    switch (tmpStore_) {
    case ChangeMode::Name: {
        // Read once, so that the name saved and the name announced are the same.
        const QString name = usrName_->text();
        if (!saveOne(session_, records::kUserNameKey, name)) {
            messages_.tell(this, forms::saveFailure());
            return;
        }
        // The callback holds name by reference, so it has to run before this function returns.
        // This path leaves through finishAfter() and must not reach done() below.
        forms::finishAfter(*this, Accepted, [this, &name] { emit nameChanged(name); });
        return;
    }
    // isEnabledTo(Frame2_) leaves out the state of the frame and of what lies around it, so the
    // test reads only the lock that curPass_Change() sets.
    case ChangeMode::Password:
        // Locked: the current password has not been matched.
        if (!newPass_->isEnabledTo(Frame2_))
            return;
        // On a mismatch nothing is written and the boxes keep their texts, so the user can correct
        // them and press Change again.
        if (newPass_->text() != newPassConfirm_->text()) {
            StatusBar_->showMessage(QStringLiteral("The passwords do not match"));
            return;
        }
        if (!saveOne(session_, records::kPasswordKey, newPass_->text())) {
            messages_.tell(this, forms::saveFailure());
            return;
        }
        // readCurP_ still holds the old password here. That does no harm only because the dialog
        // ends at once and the next one reads the stored value anew.
        StatusBar_->showMessage(QStringLiteral("Done"));
        break;
    }
    // Reached only after a saved password; no signal besides finished(int) tells of it.
    done(Accepted);
}

// There is nothing to undo, since only Change writes.
void ChangeUserProfile::cmdCancel_Click() {
    done(Rejected);
}

} // namespace tessarind::identity
