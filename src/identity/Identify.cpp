#include "identity/Identify.h"

#include "forms/AccessibleName.h"
#include "forms/FinishAfter.h"
#include "forms/FormPlacement.h"
#include "forms/PasswordLineEdit.h"
#include "forms/StoredLineEdit.h"

#include <utility>

namespace tessarind::identity {

Identify::Identify(const QString& storedName, const QString& storedPassword, QWidget* parent)
    : Identify(
          storedName, [storedPassword](const QString& typed) { return typed == storedPassword; },
          parent) {}

Identify::Identify(const QString& storedName, const PasswordDigest& storedPassword, QWidget* parent)
    : Identify(
          storedName,
          [storedPassword](const QString& typed) { return storedPassword.matches(typed); },
          parent) {}

Identify::Identify(const QString& storedName, PasswordCheck isStoredPassword, QWidget* parent)
    : forms::FixedDialog(parent), isStoredPassword_(std::move(isStoredPassword)) {
    setWindowTitle(QStringLiteral("Identification"));
    setFixedSize(forms::twipsSize(3495, 1590));

    // Created in tab order.
    PWord_ = forms::placed<forms::PasswordLineEdit>(this, "PWord",
                                                    forms::twipsRect(1080, 600, 2295, 285));
    cmdOK_ = forms::placedButton(this, "cmdOK", QStringLiteral("&OK"),
                                 forms::twipsRect(1800, 1080, 735, 375));
    cmdExit_ = forms::placedButton(this, "cmdExit", QStringLiteral("E&xit"),
                                   forms::twipsRect(2640, 1080, 735, 375));
    UName_ =
        forms::placed<forms::StoredLineEdit>(this, "UName", forms::twipsRect(1080, 120, 2295, 285));
    Label1_ = forms::placedLabel(this, "Label1", QStringLiteral("Name:"),
                                 forms::twipsRect(120, 120, 900, 285));
    Label2_ = forms::placedLabel(this, "Label2", QStringLiteral("Password:"),
                                 forms::twipsRect(120, 600, 900, 285));
    forms::nameAfterLabel(Label1_, UName_);
    forms::nameAfterLabel(Label2_, PWord_);

    // The name is only shown; nothing reads it back.
    UName_->setText(storedName);
    UName_->setReadOnly(true);

    // Disabled until a change of the typed password makes it equal the stored one, even
    // when the stored password is empty. Enter presses OK, and does nothing while it is
    // disabled.
    cmdOK_->setDefault(true);
    cmdOK_->setEnabled(false);
    // A focused Exit takes Enter itself; from anywhere else Enter means the default button,
    // and nothing at all while that is disabled.
    cmdExit_->setAutoDefault(true);

    PWord_->setFocus();

    connect(PWord_, &QLineEdit::textChanged, this, &Identify::PWord_Change);
    connect(cmdOK_, &QPushButton::clicked, this, &Identify::cmdOK_Click);
    connect(cmdExit_, &QPushButton::clicked, this, &Identify::cmdExit_Click);
}

void Identify::PWord_Change() {
    cmdOK_->setEnabled(isStoredPassword_(PWord_->text()));
}

void Identify::cmdOK_Click() {
    // OK is enabled only for the right password; the check stays here all the same.
    if (!isStoredPassword_(PWord_->text()))
        return;
    // The main window shows itself before this form goes, so that a visible window remains.
    forms::finishAfter(*this, Accepted, [this] { emit loggedIn(); });
}

void Identify::cmdExit_Click() {
    forms::finishAfter(*this, Rejected, [this] { emit exitRequested(); });
}

} // namespace tessarind::identity
