#include "forms/StoredLineEdit.h"

#include "forms/StoredTextValidator.h"

#include <algorithm>

namespace tessarind::forms {

StoredLineEdit::StoredLineEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new StoredTextValidator(this));
}

void StoredLineEdit::focusInEvent(QFocusEvent* event) {
    // The base selects everything on Tab; placing the cursor after it undoes that.
    QLineEdit::focusInEvent(event);
    if (cursorOnFocus_ < 0)
        return;
    deselect();
    setCursorPosition(std::min(cursorOnFocus_, static_cast<int>(text().size())));
}

} // namespace tessarind::forms
