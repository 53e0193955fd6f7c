#pragma once

#include <QLineEdit>

namespace tessarind::forms {

// A text box whose every accepted text reads back from the working copy exactly as it
// stands: see StoredTextValidator.
class StoredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit StoredLineEdit(QWidget* parent = nullptr);

    // Every focus, by Tab or by a click, puts the cursor at `position` (or at the end of a
    // shorter text) and selects nothing; -1, the default, leaves focus handling to the box.
    void setCursorOnFocus(int position) { cursorOnFocus_ = position; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeCursor();

    int cursorOnFocus_ = -1;
    // A click that brings the focus places the cursor itself; it is put back after it.
    bool placeAfterPress_ = false;
};

} // namespace tessarind::forms
