#pragma once

#include "forms/FixedDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace tessarind::records {
class Session;
}

namespace tessarind::forms {
class MessageService;
}

namespace tessarind::identity {

// Changes the user's name or password, one of them per change, and commits the change.
// The dialog reads the stored password and name when it is constructed, so every opening
// starts from what the working copy holds then. Shown without modality over the disabled
// main window, which is its parent (that keeps it out of the task bar).
//
// The dialog ends itself only through Change (after a successful save) and Cancel; both
// emit finished(int) (QDialog's signal: Accepted after a change, Rejected after Cancel),
// on which the main window enables itself again and deletes the dialog.
class ChangeUserProfile : public forms::FixedDialog {
    Q_OBJECT
public:
    explicit ChangeUserProfile(records::Session& session, forms::MessageService& messages,
                               QWidget* parent = nullptr);
    // The stored password it compared with goes with it, wiped.
    ~ChangeUserProfile() override;

signals:
    // A new name was stored and committed: the main window shows it in its caption.
    // Emitted before finished(int).
    void nameChanged(const QString& name);

private:
    enum class ChangeMode { Name, Password };

    void Form_Load();
    void Option1_Click();
    void Option2_Click();
    void curPass_Change();
    void cmdChange_Click();
    void cmdCancel_Click();

    records::Session& session_;
    forms::MessageService& messages_;
    QRadioButton* Option1_;
    QRadioButton* Option2_;
    QGroupBox* Frame1_;
    QLineEdit* usrName_;
    QGroupBox* Frame2_;
    QLabel* Label1_;
    QLineEdit* curPass_;
    QLabel* Label2_;
    QLineEdit* newPass_;
    QLabel* Label3_;
    QLineEdit* newPassConfirm_;
    QPushButton* cmdChange_;
    QPushButton* cmdCancel_;
    QStatusBar* StatusBar_;
    // The stored current password, never shown.
    QString readCurP_;
    // Which of the two values Change writes.
    ChangeMode tmpStore_ = ChangeMode::Name;
};

} // namespace tessarind::identity
