#pragma once

#include "forms/FixedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace tessarind::records {
class Session;
}

namespace tessarind::forms {
class MessageService;
}

namespace tessarind::identity {

// The first-run form: asks for the one user's name and password (typed twice), stores them
// and commits the store. Shown without modality while the main window is hidden; give it
// the main window as parent so that it stays out of the task bar.
class NwUser : public forms::FixedDialog {
    Q_OBJECT
public:
    explicit NwUser(records::Session& session, forms::MessageService& messages,
                    QWidget* parent = nullptr);

signals:
    // PWord, then UName were stored and committed. The form then closes (hides) itself;
    // its opener deletes it, with deleteLater() when it does so from this signal.
    void userCreated(const QString& name);
    // Exit was pressed; nothing was stored. The opener closes the store and ends the
    // program; the form then closes itself.
    void exitRequested();

private:
    void cmdOK_Click();
    void cmdExit_Click();

    records::Session& session_;
    forms::MessageService& messages_;
    QLineEdit* UName_;
    QLineEdit* PWord_;
    QLineEdit* ConPass_;
    QPushButton* cmdOK_;
    QPushButton* cmdExit_;
    QLabel* Label1_;
    QLabel* Label2_;
    QLabel* Label3_;
    QStatusBar* StatusBar_;
};

} // namespace tessarind::identity
