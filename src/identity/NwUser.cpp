#include "identity/NwUser.h"

#include "forms/AccessibleName.h"
#include "forms/FinishAfter.h"
#include "forms/FormPlacement.h"
#include "forms/FormStack.h"
#include "forms/MessageService.h"
#include "forms/PasswordLineEdit.h"
#include "forms/StatusBesideButtons.h"
#include "forms/StoredLineEdit.h"
#include "forms/StoredText.h"
#include "records/Session.h"
#include "records/UserSection.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <array>

namespace tessarind::identity {

NwUser::NwUser(records::Session& session, forms::MessageService& messages, QWidget* parent)
    : forms::FixedDialog(parent), session_(session), messages_(messages) {
    setWindowTitle(QStringLiteral("New user"));

    // The client area is 3480 x 1800 twips; the status bar runs along its bottom edge.
    QWidget* form = this;
    setFixedSize(forms::twipsSize(3480, 1800));

    // Created in tab order.
    UName_ =
        forms::placed<forms::StoredLineEdit>(form, "UName", forms::twipsRect(1080, 120, 2295, 285));
    PWord_ = forms::placed<forms::PasswordLineEdit>(form, "PWord",
                                                    forms::twipsRect(1080, 480, 2295, 285));
    ConPass_ = forms::placed<forms::PasswordLineEdit>(form, "ConPass",
                                                      forms::twipsRect(1080, 840, 2295, 285));
    cmdOK_ = forms::placedButton(form, "cmdOK", QStringLiteral("&OK"),
                                 forms::twipsRect(1800, 1320, 735, 375));
    cmdExit_ = forms::placedButton(form, "cmdExit", QStringLiteral("E&xit"),
                                   forms::twipsRect(2640, 1320, 735, 375));
    Label1_ = forms::placedLabel(form, "Label1", QStringLiteral("Name:"),
                                 forms::twipsRect(120, 120, 900, 285));
    Label2_ = forms::placedLabel(form, "Label2", QStringLiteral("Password:"),
                                 forms::twipsRect(120, 480, 900, 285));
    Label3_ = forms::placedLabel(form, "Label3", QStringLiteral("Confirm:"),
                                 forms::twipsRect(120, 840, 900, 285));
    forms::nameAfterLabel(Label1_, UName_);
    forms::nameAfterLabel(Label2_, PWord_);
    forms::nameAfterLabel(Label3_, ConPass_);

    // Enter means OK wherever the focus is; no other button takes it.
    cmdOK_->setDefault(true);
    // A focused Exit takes Enter itself; from anywhere else Enter means the default button,
    // and nothing at all while that is disabled.
    cmdExit_->setAutoDefault(true);

    StatusBar_ = forms::addStatusBar(this);
    const int barHeight = StatusBar_->sizeHint().height();
    StatusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    // The buttons reach into the bar's strip: they stay on top, and the message is shown
    // beside them, from their top edge down, where it can be read whole.
    const int margin = Label1_->x();
    forms::showStatusBesideButtons(
        *StatusBar_, *this,
        QRect(margin, cmdOK_->y(), cmdOK_->x() - 2 * margin, height() - cmdOK_->y()));

    connect(cmdOK_, &QPushButton::clicked, this, &NwUser::cmdOK_Click);
    connect(cmdExit_, &QPushButton::clicked, this, &NwUser::cmdExit_Click);
}

void NwUser::cmdOK_Click() {
    if (PWord_->text().isEmpty()) {
        StatusBar_->showMessage(QStringLiteral("Please enter a password"));
        return;
    }
    if (ConPass_->text() != PWord_->text()) {
        StatusBar_->showMessage(QStringLiteral("The passwords do not match"));
        return;
    }
    const QString name = UName_->text();
    // The password first, then the name: one file write, then the commit.
    const std::array<platform::IniEntry, 2> userSection{{
        {std::string(records::kGeneralSection), std::string(records::kPasswordKey),
         forms::toStored(PWord_->text())},
        {std::string(records::kGeneralSection), std::string(records::kUserNameKey),
         forms::toStored(name)},
    }};
    if (!session_.save(userSection)) {
        messages_.tell(this, forms::saveFailure());
        return;
    }
    StatusBar_->showMessage(QStringLiteral("Done"));
    // The main window shows itself before this form goes, so that a visible window remains.
    forms::finishAfter(*this, Accepted, [this, &name] { emit userCreated(name); });
}

void NwUser::cmdExit_Click() {
    forms::finishAfter(*this, Rejected, [this] { emit exitRequested(); });
}

} // namespace tessarind::identity
