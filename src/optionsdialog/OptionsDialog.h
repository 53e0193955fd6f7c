#pragma once

#include "forms/FixedDialog.h"

class QCheckBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessarind::records {
class Session;
struct Options;
} // namespace tessarind::records

namespace tessarind::forms {
class MessageService;
}

namespace tessarind::optionsdialog {

// The user's options: how long a copied secret stays on the clipboard, after how many idle
// minutes the program locks, whether it locks with the desktop session, and auto-type's global
// shortcut and sequence (a sequence with a placeholder that is not ours is refused, named). It
// shows what the working copy holds when it is constructed (the defaults for absent keys), and OK
// saves all three as one change with its commit.
//
// Like the user profile dialog it is shown without modality over the disabled main window and
// ends only through its buttons: OK (after a successful save) with finished(Accepted),
// Cancel (or Escape, as in any settings window) with finished(Rejected) and nothing saved.
class OptionsDialog : public forms::FixedDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(records::Session& session, forms::MessageService& messages,
                           QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillIn(const records::Options& options);
    records::Options chosen() const;
    void cmdOK_Click();
    void cmdCancel_Click();

    records::Session& session_;
    forms::MessageService& messages_;
    QLabel* lblClipboardSeconds_;
    QSpinBox* spnClipboardSeconds_;
    QLabel* lblIdleLockMinutes_;
    QSpinBox* spnIdleLockMinutes_;
    QCheckBox* chkLockWithSession_;
    QLabel* lblAutoTypeShortcut_;
    QKeySequenceEdit* kseAutoTypeShortcut_;
    QLabel* lblAutoTypeSequence_;
    QLineEdit* txtAutoTypeSequence_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};

} // namespace tessarind::optionsdialog
