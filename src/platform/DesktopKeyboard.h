#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tessarind::platform {

// A window of the desktop, as the display server names it; 0 is none.
using DesktopWindow = unsigned long;

// The desktop's keyboard as other programs see it: which window is active, and keys typed
// into it as though the user typed them. Also the one key combination that reaches this
// program from any window (the global shortcut).
class DesktopKeyboard {
public:
    enum class Key { Tab, Enter };
    // The modifiers of a global shortcut.
    enum Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8 };

    virtual ~DesktopKeyboard() = default;

    virtual DesktopWindow activeWindow() = 0;
    // The window's title in UTF-8; empty when it has none.
    virtual std::string windowTitle(DesktopWindow window) = 0;
    // Whether the window belongs to this process.
    virtual bool isOwnWindow(DesktopWindow window) = 0;
    // The last window that was active and is not ours: where the user was before this
    // program took the focus.
    virtual DesktopWindow previousWindow() = 0;
    // Whether Shift, Control, Alt or Super is held down (the keys of the command itself, just
    // pressed): typed with them, every character would change. Also while the global
    // shortcut's key is down, which keeps the keyboard grabbed.
    virtual bool modifiersHeld() = 0;

    // Types the text (UTF-8, any character, whatever the keyboard layout) or presses the key
    // in the active window; false when the display server refused.
    virtual bool typeText(std::string_view text) = 0;
    virtual bool pressKey(Key key) = 0;

    // Takes the key (an X keysym) with the modifiers from every window; false when another
    // program holds it. One shortcut at a time: a new one releases the last.
    virtual bool grabShortcut(unsigned long keysym, unsigned modifiers) = 0;
    virtual void releaseShortcut() = 0;
    // The descriptor to wait on for the display server's events, and the reading of them:
    // how many times the shortcut was pressed since the last call.
    virtual int eventDescriptor() = 0;
    virtual int readEvents() = 0;
};

// The X11 display that DISPLAY names, or null when there is none.
std::unique_ptr<DesktopKeyboard> x11Keyboard();

} // namespace tessarind::platform
