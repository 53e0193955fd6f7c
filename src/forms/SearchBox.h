#pragma once

#include <QKeySequence>
#include <QLineEdit>
#include <QList>

namespace tessarind::forms {

// The filter box over a grid. It keeps the keys that edit its text (Del, Backspace, Ctrl+A,
// Home, End, the arrows) and hands the keys of the menu commands to the menu, as the grid
// does: a line edit would otherwise take some of them for its own (Ctrl+U erases the line on
// X11). Enter does nothing, so that it never acts on a result the user has not seen yet.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget* parent = nullptr);

    void setMenuShortcuts(QList<QKeySequence> shortcuts);

signals:
    // Esc: the box is empty and hidden.
    void dismissed();
    // Down: the user moves on to the grid.
    void leftDown();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool handsToMenu(const QKeyEvent* event) const;

    QList<QKeySequence> menuShortcuts_;
};

} // namespace tessarind::forms
