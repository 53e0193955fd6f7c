#include "forms/PasswordLineEdit.h"

namespace tessarind::forms {

PasswordLineEdit::PasswordLineEdit(QWidget* parent) : StoredLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    // 42 is '*'; the style sheet overrides the style's own mask character.
    setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

} // namespace tessarind::forms
