/*
 * Decides, key by key, whether the line edit or a menu command gets what is typed. Qt first sends
 * a ShortcutOverride, where event() leaves menu keys unclaimed so that their shortcuts can fire;
 * keys that come through as ordinary presses reach keyPressEvent(). Both ask handsToMenu(), so
 * they agree on which keys belong to the menu.
 */
#include "forms/SearchBox.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace tessarind::forms {

namespace {

// The editing keys the box keeps even where a menu command has the same key (Del).
bool isEditingKey(const QKeyEvent* event) {
    static constexpr std::array kEditing = {
        QKeySequence::Delete,
        QKeySequence::Backspace,
        QKeySequence::SelectAll,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
    };
    // matches() compares with the platform's own bindings, so the list names actions instead of
    // keys.
    return std::any_of(kEditing.begin(), kEditing.end(),
                       [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

} // namespace

SearchBox::SearchBox(QWidget* parent) : QLineEdit(parent) {}

void SearchBox::setMenuShortcuts(QList<QKeySequence> shortcuts) {
    menuShortcuts_ = std::move(shortcuts);
}

bool SearchBox::handsToMenu(const QKeyEvent* event) const {
    // Tested first, so an editing key stays with the box even if setMenuShortcuts() listed it.
    if (isEditingKey(event))
        return false;
    const QKeySequence pressed(event->keyCombination());
    return std::any_of(menuShortcuts_.cbegin(), menuShortcuts_.cend(),
                       [&pressed](const QKeySequence& shortcut) {
                           // `pressed` holds a single key combination, so a shortcut made of two
                           // in a row does not match.
                           return shortcut.matches(pressed) == QKeySequence::ExactMatch;
                       });
}

bool SearchBox::event(QEvent* event) {
    // Left unaccepted, the key goes to the menu's shortcut instead of to the line edit.
    if (event->type() == QEvent::ShortcutOverride && handsToMenu(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        // Returning here keeps the base class from accepting the key for its own editing.
        return true;
    }
    return QLineEdit::event(event);
}

void SearchBox::keyPressEvent(QKeyEvent* event) {
    // A menu key whose item is disabled lands here: it neither acts nor edits.
    if (handsToMenu(event)) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // Clearing comes before the signal, so a receiver of dismissed() finds the text already
        // empty.
        clear();
        hide();
        emit dismissed();
        event->accept();
        return;
    case Qt::Key_Down:
        // Down with a modifier, such as Shift+Down, goes on to the line edit.
        if (event->modifiers() == Qt::NoModifier) {
            emit leftDown();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted so that the key does not travel on to the parent widget, where a dialog could
        // press its default button.
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace tessarind::forms
