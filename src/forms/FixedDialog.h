#pragma once

#include <QDialog>

namespace tessarind::forms {

// A dialog with a fixed border and no control menu: a title bar without close, minimise or
// maximise buttons. It is left only through its own buttons, which end it with done();
// Escape and a close request from the window manager are ignored. Its typed changes count
// (countTypedChanges()): a lock keeps what was typed into its plain boxes. The text of its
// password boxes is wiped when it goes.
//
// The dialog only hides itself when it is done; its opener owns it and deletes it, with
// deleteLater() when it does so from one of the dialog's signals.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    explicit FixedDialog(QWidget* parent = nullptr);
    ~FixedDialog() override;

    // Does nothing: neither Escape nor the window manager closes this dialog.
    void reject() override;
};

} // namespace tessarind::forms
