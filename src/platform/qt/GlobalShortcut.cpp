/*
 * Links the desktop keyboard's shortcut to Qt's event loop. Setting a sequence turns its first
 * combination into an X keysym and modifier bits for the keyboard to grab; a notifier on the
 * keyboard's descriptor later starts the reading that turns presses into signals. The keyboard is
 * held by reference and must stay alive while this object is in use.
 */
#include "platform/qt/GlobalShortcut.h"

#include <QSocketNotifier>

namespace tessarind::platform {

GlobalShortcut::GlobalShortcut(DesktopKeyboard& keyboard, QObject* parent)
    : QObject(parent), keyboard_(keyboard) {
    // With a negative descriptor there is nothing to watch, and presses surface only through
    // direct calls of readEvents.
    if (keyboard_.eventDescriptor() >= 0) {
        notifier_ = new QSocketNotifier(keyboard_.eventDescriptor(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &GlobalShortcut::readEvents);
    }
}

bool GlobalShortcut::setShortcut(const QKeySequence& sequence) {
    if (sequence.isEmpty()) {
        keyboard_.releaseShortcut();
        return true;
    }
    const QKeyCombination combination = sequence[0];
    const unsigned long keysym = keysymOf(combination.key());
    // This returns before the keyboard is touched, so a shortcut grabbed earlier stays in force.
    if (keysym == 0)
        return false;
    const Qt::KeyboardModifiers held = combination.keyboardModifiers();
    unsigned modifiers = 0;
    if (held & Qt::ShiftModifier)
        modifiers |= DesktopKeyboard::Shift;
    if (held & Qt::ControlModifier)
        modifiers |= DesktopKeyboard::Control;
    if (held & Qt::AltModifier)
        modifiers |= DesktopKeyboard::Alt;
    if (held & Qt::MetaModifier)
        modifiers |= DesktopKeyboard::Super;
    const bool taken = keyboard_.grabShortcut(keysym, modifiers);
    // Talking to the server during the grab can move events into Xlib's own queue, where the
    // descriptor no longer announces them.
    readEvents();
    return taken;
}

void GlobalShortcut::readEvents() {
    for (int presses = keyboard_.readEvents(); presses > 0; --presses)
        emit pressed();
}

unsigned long keysymOf(Qt::Key key) {
    // Printable ASCII: the keysym of a letter is its lower case.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned long>(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return static_cast<unsigned long>(key);
    // Both numberings run without gaps here: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbeUL + static_cast<unsigned long>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    default:
        return 0;
    }
}

} // namespace tessarind::platform
