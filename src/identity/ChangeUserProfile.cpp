#include "identity/ChangeUserProfile.h"

#include "forms/FormPlacement.h"
#include "forms/MessageService.h"
#include "forms/PasswordLineEdit.h"
#include "forms/StoredLineEdit.h"
#include "identity/ProfileKeys.h"
#include "records/Session.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <array>

namespace tessarind::identity {

namespace {

template <typename Widget> Widget* named(const char* name, QWidget* parent) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A text box as wide as those of the other identity forms.
template <typename Box> Box* textBox(const char* name, QWidget* parent) {
    auto* box = named<Box>(name, parent);
    box->setMinimumWidth(forms::twips(2295));
    return box;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent) {
    auto* pushButton = named<QPushButton>(name, parent);
    pushButton->setText(caption);
    pushButton->setMinimumSize(forms::twipsSize(735, 375));
    return pushButton;
}

bool saveOne(records::Session& session, std::string_view key, const QString& value) {
    const std::array<platform::IniEntry, 1> change{
        {{std::string(kGeneralSection), std::string(key), toStored(value)}}};
    return session.save(change);
}

} // namespace

ChangeUserProfile::ChangeUserProfile(records::Session& session, forms::MessageService& messages,
                                     QWidget* parent)
    : forms::FixedDialog(parent), session_(session), messages_(messages) {
    const records::ProfileAccess& profile = session_.profile();
    const QString storedPassword =
        fromStored(profile.ReadProfileValue(kGeneralSection, kPasswordKey, ""));
    const QString storedName =
        fromStored(profile.ReadProfileValue(kGeneralSection, kUserNameKey, ""));

    Form_Load();

    usrName_->setText(storedName);
    usrName_->setSelection(0, static_cast<int>(storedName.size()));
    readCurP_ = storedPassword;
}

void ChangeUserProfile::Form_Load() {
    setWindowTitle(QStringLiteral("Change user profile"));

    // The option buttons carry no caption; the frame beside each one names it.
    Option1_ = named<QRadioButton>("Option1", this);
    Option1_->setAccessibleName(QStringLiteral("Name"));
    Option2_ = named<QRadioButton>("Option2", this);
    Option2_->setAccessibleName(QStringLiteral("Password"));
    Option1_->setChecked(true);

    Frame1_ = named<QGroupBox>("Frame1", this);
    Frame1_->setTitle(QStringLiteral("Name"));
    usrName_ = textBox<forms::StoredLineEdit>("usrName", Frame1_);
    auto* nameRows = new QVBoxLayout(Frame1_);
    nameRows->addWidget(usrName_);

    Frame2_ = named<QGroupBox>("Frame2", this);
    Frame2_->setTitle(QStringLiteral("Password"));
    Label1_ = named<QLabel>("Label1", Frame2_);
    Label1_->setText(QStringLiteral("Current password:"));
    curPass_ = textBox<forms::PasswordLineEdit>("curPass", Frame2_);
    Label2_ = named<QLabel>("Label2", Frame2_);
    Label2_->setText(QStringLiteral("New password:"));
    newPass_ = textBox<forms::PasswordLineEdit>("newPass", Frame2_);
    Label3_ = named<QLabel>("Label3", Frame2_);
    Label3_->setText(QStringLiteral("Confirm new password:"));
    newPassConfirm_ = textBox<forms::PasswordLineEdit>("newPassConfirm", Frame2_);
    auto* passwordRows = new QGridLayout(Frame2_);
    passwordRows->addWidget(Label1_, 0, 0);
    passwordRows->addWidget(curPass_, 0, 1);
    passwordRows->addWidget(Label2_, 1, 0);
    passwordRows->addWidget(newPass_, 1, 1);
    passwordRows->addWidget(Label3_, 2, 0);
    passwordRows->addWidget(newPassConfirm_, 2, 1);

    cmdChange_ = button("cmdChange", QStringLiteral("C&hange"), this);
    cmdCancel_ = button("cmdCancel", QStringLiteral("&Cancel"), this);
    // Enter performs Change wherever the focus is; no other button takes it.
    cmdChange_->setDefault(true);
    // A focused Cancel takes Enter itself; from anywhere else Enter means the default button,
    // and nothing at all while that is disabled.
    cmdCancel_->setAutoDefault(true);

    StatusBar_ = named<QStatusBar>("StatusBar", this);
    StatusBar_->setSizeGripEnabled(false);
    StatusBar_->showMessage(QStringLiteral("Only one item can be changed at one time"));

    // Name mode: the password frame and the current password are disabled; the new-password
    // rows stay locked until the current password is matched.
    Frame2_->setEnabled(false);
    Label1_->setEnabled(false);
    curPass_->setEnabled(false);
    Label2_->setEnabled(false);
    newPass_->setEnabled(false);
    Label3_->setEnabled(false);
    newPassConfirm_->setEnabled(false);

    const int margin = forms::twips(120);
    auto* body = new QGridLayout;
    body->setContentsMargins(margin, margin, margin, margin);
    body->addWidget(Option1_, 0, 0, Qt::AlignTop);
    body->addWidget(Frame1_, 0, 1);
    body->addWidget(Option2_, 1, 0, Qt::AlignTop);
    body->addWidget(Frame2_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdChange_);
    buttons->addWidget(cmdCancel_);
    body->addLayout(buttons, 2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(body);
    layout->addWidget(StatusBar_);

    setTabOrder(Option1_, Option2_);
    setTabOrder(Option2_, usrName_);
    setTabOrder(usrName_, curPass_);
    setTabOrder(curPass_, newPass_);
    setTabOrder(newPass_, newPassConfirm_);
    setTabOrder(newPassConfirm_, cmdChange_);
    setTabOrder(cmdChange_, cmdCancel_);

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

void ChangeUserProfile::Option2_Click() {
    tmpStore_ = ChangeMode::Password;
    Frame1_->setEnabled(false);
    usrName_->setEnabled(false);
    Frame2_->setEnabled(true);
    curPass_->setEnabled(true);
    Label1_->setEnabled(true);
}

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
        const QString name = usrName_->text();
        if (!saveOne(session_, kUserNameKey, name)) {
            messages_.tell(this, forms::saveFailure());
            return;
        }
        const QPointer<ChangeUserProfile> self(this);
        emit nameChanged(name);
        if (!self)
            return;
        break;
    }
    case ChangeMode::Password:
        // Locked: the current password has not been matched.
        if (!newPass_->isEnabledTo(Frame2_))
            return;
        if (newPass_->text() != newPassConfirm_->text()) {
            StatusBar_->showMessage(QStringLiteral("The passwords do not match"));
            return;
        }
        if (!saveOne(session_, kPasswordKey, newPass_->text())) {
            messages_.tell(this, forms::saveFailure());
            return;
        }
        StatusBar_->showMessage(QStringLiteral("Done"));
        break;
    }
    done(Accepted);
}

void ChangeUserProfile::cmdCancel_Click() {
    done(Rejected);
}

} // namespace tessarind::identity
