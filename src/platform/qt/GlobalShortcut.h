#pragma once

#include "platform/DesktopKeyboard.h"

#include <QKeySequence>
#include <QObject>

class QSocketNotifier;

namespace tessarind::platform {

// The desktop keyboard's global shortcut in the toolkit's terms: a key sequence (its first
// combination) taken from every window, and a signal each time it is pressed. The keyboard
// is also told to read its events, so that it keeps track of the previously active window.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    explicit GlobalShortcut(DesktopKeyboard& keyboard, QObject* parent = nullptr);

    // An empty sequence releases the shortcut; false when the key cannot be taken (no such
    // key, or another program holds it).
    bool setShortcut(const QKeySequence& sequence);
    // Reads what the display server sent meanwhile (after typing, for one).
    void readEvents();

signals:
    void pressed();

private:
    DesktopKeyboard& keyboard_;
    QSocketNotifier* notifier_ = nullptr;
};

// The X keysym of a toolkit key, or 0 for a key that has none here.
unsigned long keysymOf(Qt::Key key);

} // namespace tessarind::platform
