#pragma once

#include "forms/FixedDialog.h"
#include "identity/PasswordDigest.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarind::identity {

// The login form: OK is enabled only while the typed password equals the stored one, and
// then opens the main window. A wrong password shows no message.
class Identify : public forms::FixedDialog {
    Q_OBJECT
public:
    Identify(const QString& storedName, const QString& storedPassword, QWidget* parent = nullptr);
    // The login of a locked program: it holds only the password's digest.
    Identify(const QString& storedName, const PasswordDigest& storedPassword,
             QWidget* parent = nullptr);

signals:
    // OK was pressed with the right password: the opener shows and enables the main window.
    // The form then closes (hides) itself; its opener deletes it, with deleteLater() when
    // it does so from this signal.
    void loggedIn();
    // Exit was pressed: the opener closes the store and ends the program; the form then
    // closes itself.
    void exitRequested();

private:
    using PasswordCheck = std::function<bool(const QString& typed)>;
    Identify(const QString& storedName, PasswordCheck isStoredPassword, QWidget* parent);

    void PWord_Change();
    void cmdOK_Click();
    void cmdExit_Click();

    QLineEdit* PWord_;
    QPushButton* cmdOK_;
    QPushButton* cmdExit_;
    QLineEdit* UName_;
    QLabel* Label1_;
    QLabel* Label2_;
    // Compares with the stored password (PaWord), which is never shown.
    PasswordCheck isStoredPassword_;
};

} // namespace tessarind::identity
