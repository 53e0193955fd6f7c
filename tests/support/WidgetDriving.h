#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tessarind::testing {

// The child of `form` with this objectName and type, or null; warns when it is missing, so
// that a failed lookup is plain.
template <typename Widget> Widget* child(const QObject* form, const char* name) {
    auto* widget = form != nullptr ? form->findChild<Widget*>(QLatin1String(name)) : nullptr;
    if (widget == nullptr)
        qWarning("missing widget %s", name);
    return widget;
}

inline QAction* menuAction(const QObject& window, const char* name) {
    return child<QAction>(&window, name);
}

// Triggers the named action as its menu item or shortcut would: false, and nothing done,
// when the action is missing or disabled.
inline bool trigger(const QObject& window, const char* name) {
    QAction* action = menuAction(window, name);
    if (action == nullptr || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// Types `text` into `widget` one character at a time, as a keyboard does: ASCII through its
// keys ('\b' is Backspace), any other character as the text of a key press, the way an
// input method delivers it.
inline void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character.unicode() < 0x80) {
            QTest::keyClick(widget, static_cast<char>(character.unicode()));
            continue;
        }
        const qsizetype length = character.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString typed = text.mid(i, length);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, typed, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, typed, Qt::NoModifier);
        i += length - 1;
    }
}

} // namespace tessarind::testing
