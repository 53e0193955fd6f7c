/*
 * A line edit with a validator that can also put the cursor at a set position on focus. Qt
 * delivers the focus before the mouse press that caused it, so placeAfterPress_ carries the
 * request over to mousePressEvent(), which uses it up once.
 */
#include "forms/StoredLineEdit.h"

#include "forms/StoredTextValidator.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace tessarind::forms {

StoredLineEdit::StoredLineEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new StoredTextValidator(this));
}

void StoredLineEdit::focusInEvent(QFocusEvent* event) {
    // The base selects everything on Tab; placing the cursor after it undoes that.
    QLineEdit::focusInEvent(event);
    if (cursorOnFocus_ < 0)
        return;
    placeCursor();
    placeAfterPress_ = event->reason() == Qt::MouseFocusReason;
}

void StoredLineEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (std::exchange(placeAfterPress_, false))
        placeCursor();
}

void StoredLineEdit::placeCursor() {
    deselect();
    // Position 5 in "abc" becomes 3, the end of the text.
    setCursorPosition(std::min(cursorOnFocus_, static_cast<int>(text().size())));
}

} // namespace tessarind::forms
