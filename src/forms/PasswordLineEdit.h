#pragma once

#include "forms/StoredLineEdit.h"

namespace tessarind::forms {

// A password box: shows "*" for every character, whatever the desktop style would use, and
// like every password box it lets nothing be copied or dragged out of it.
//
// The user may reveal the text. Revealed, the box still hands nothing on: copy and cut keys,
// the context menu's Copy and Cut, the primary selection that selecting text would fill and
// dragging the text out all stay as blocked as in the masked box. Apart from what it shows,
// a revealed box works as the masked one does, so that revealing changes no key's meaning.
class PasswordLineEdit : public StoredLineEdit {
    Q_OBJECT
public:
    explicit PasswordLineEdit(QWidget* parent = nullptr);

    void setRevealed(bool revealed);
    bool isRevealed() const { return echoMode() == QLineEdit::Normal; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Runs one of the line edit's own handlers with the box masked for its duration: the line
    // edit copies nothing, to the clipboard or the primary selection, out of a masked box.
    template <typename Handler> void asMasked(Handler handle);
};

} // namespace tessarind::forms
