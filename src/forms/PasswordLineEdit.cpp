#include "forms/PasswordLineEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace tessarind::forms {

namespace {

// What a password box tells input methods, revealed too: nothing of it is to be learnt,
// completed or corrected.
constexpr Qt::InputMethodHints kSecretHints =
    Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

} // namespace

PasswordLineEdit::PasswordLineEdit(QWidget* parent) : StoredLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    // 42 is '*'; the style sheet overrides the style's own mask character.
    setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Dragging selected text out is off in every mode, revealed too.
    setDragEnabled(false);
}

void PasswordLineEdit::setRevealed(bool revealed) {
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    // The echo mode sets the hints of its own; a revealed box keeps the secret ones.
    if (revealed)
        setInputMethodHints(inputMethodHints() | kSecretHints);
}

template <typename Handler> void PasswordLineEdit::asMasked(Handler handle) {
    if (!isRevealed()) {
        handle();
        return;
    }
    // Nothing is painted in between, so the user never sees the mask.
    setEchoMode(QLineEdit::Password);
    handle();
    setRevealed(true);
}

// Keys copy (Ctrl+C, Ctrl+Insert), cut, delete to the end or the whole line into the
// clipboard, and every key the box handles fills the primary selection with the selected
// text. Masked, the line edit does none of it; it also keeps no undo history and moves by
// words to the ends, as in any password box.
void PasswordLineEdit::keyPressEvent(QKeyEvent* event) {
    asMasked([&] { StoredLineEdit::keyPressEvent(event); });
}

// Releasing the button after selecting with the mouse fills the primary selection. The press
// and the moves are left as they are: they place the cursor by the characters on screen.
void PasswordLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    asMasked([&] { StoredLineEdit::mouseReleaseEvent(event); });
}

// The menu is made while the box is masked, so its Copy and Cut are disabled; it is shown
// once the box shows its text again.
void PasswordLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = nullptr;
    asMasked([&] { menu = createStandardContextMenu(); });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace tessarind::forms
