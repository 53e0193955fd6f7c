// The desktop keyboard on X11, through libxdo: it finds or maps a keycode for every character
// (a spare one for a character that no key of the layout produces), so that any text arrives
// as typed.
#include "platform/DesktopKeyboard.h"
#include "platform/SecretWipe.h"

extern "C" {
#include <xdo.h>
}
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <array>
#include <clocale>
#include <locale.h>
#include <unistd.h>

namespace tessarind::platform {

namespace {

// The key's grab is repeated with Num Lock and Caps Lock, which X counts as modifiers.
constexpr std::array<unsigned, 4> kLockCombinations = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// libxdo reads text through the C library's multibyte functions: UTF-8, whatever the
// program's locale.
class Utf8Locale {
public:
    Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (locale_ != static_cast<locale_t>(nullptr))
            previous_ = uselocale(locale_);
    }
    ~Utf8Locale() {
        if (locale_ != static_cast<locale_t>(nullptr)) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

// A keystroke's pause, in microseconds: long enough for a busy program to read a remapped key
// before libxdo maps the next character onto it.
constexpr useconds_t kKeyDelay = 12000;

class X11Keyboard : public DesktopKeyboard {
public:
    explicit X11Keyboard(xdo_t* xdo) : xdo_(xdo), display_(xdo->xdpy) {
        // A desktop without a window manager has no active window: nothing to print about it.
        xdo_->quiet = 1;
        activeAtom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        supportedAtom_ = XInternAtom(display_, "_NET_SUPPORTED", False);
        XSelectInput(display_, XDefaultRootWindow(display_), PropertyChangeMask);
        noteActiveWindow();
        XFlush(display_);
    }
    ~X11Keyboard() override {
        releaseShortcut();
        xdo_free(xdo_);
    }
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    // The window manager's active window, once the keyboard's focus is in it too: the two
    // change one after the other, and keys go where the focus is.
    DesktopWindow activeWindow() override {
        // libxdo would say on standard error, quiet or not, that there is none.
        if (!windowManagerNamesActiveWindow())
            return 0;
        Window window = 0;
        if (xdo_get_active_window(xdo_, &window) != XDO_SUCCESS || window == 0)
            return 0;
        return focusIsIn(window) ? window : 0;
    }

    std::string windowTitle(DesktopWindow window) override {
        unsigned char* name = nullptr;
        int length = 0;
        int type = 0;
        if (window == 0 || xdo_get_window_name(xdo_, window, &name, &length, &type) != XDO_SUCCESS)
            return {};
        std::string title = name != nullptr ? std::string(reinterpret_cast<char*>(name),
                                                          static_cast<std::size_t>(length))
                                            : std::string();
        if (name != nullptr)
            XFree(name);
        return title;
    }

    bool isOwnWindow(DesktopWindow window) override {
        return window != 0 && xdo_get_pid_window(xdo_, window) == getpid();
    }

    DesktopWindow previousWindow() override {
        readEvents();
        return previous_;
    }

    bool modifiersHeld() override {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned mask = 0;
        XQueryPointer(display_, XDefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return (mask & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask)) != 0;
    }

    bool typeText(std::string_view text) override {
        const Utf8Locale utf8;
        std::string copy(text);
        const bool typed =
            xdo_enter_text_window(xdo_, CURRENTWINDOW, copy.c_str(), kKeyDelay) == XDO_SUCCESS;
        wipeString(copy);
        return typed;
    }

    bool pressKey(Key key) override {
        const char* name = key == Key::Tab ? "Tab" : "Return";
        return xdo_send_keysequence_window(xdo_, CURRENTWINDOW, name, kKeyDelay) == XDO_SUCCESS;
    }

    bool grabShortcut(unsigned long keysym, unsigned modifiers) override {
        releaseShortcut();
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        if (code == 0)
            return false;
        unsigned mask = 0;
        if (modifiers & Shift)
            mask |= ShiftMask;
        if (modifiers & Control)
            mask |= ControlMask;
        if (modifiers & Alt)
            mask |= Mod1Mask;
        if (modifiers & Super)
            mask |= Mod4Mask;
        grabFailed_ = false;
        const XErrorHandler previous = XSetErrorHandler(&X11Keyboard::noteGrabError);
        for (const unsigned locks : kLockCombinations)
            XGrabKey(display_, code, mask | locks, XDefaultRootWindow(display_), False,
                     GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
        XSetErrorHandler(previous);
        grabbedCode_ = code;
        grabbedMask_ = mask;
        if (grabFailed_) {
            releaseShortcut();
            return false;
        }
        return true;
    }

    void releaseShortcut() override {
        if (grabbedCode_ == 0)
            return;
        for (const unsigned locks : kLockCombinations)
            XUngrabKey(display_, grabbedCode_, grabbedMask_ | locks, XDefaultRootWindow(display_));
        XFlush(display_);
        grabbedCode_ = 0;
    }

    int eventDescriptor() override { return XConnectionNumber(display_); }

    int readEvents() override {
        int presses = 0;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == KeyPress && event.xkey.keycode == grabbedCode_)
                ++presses;
            else if (event.type == PropertyNotify && event.xproperty.atom == activeAtom_)
                noteActiveWindow();
        }
        return presses;
    }

private:
    bool focusIsIn(Window window) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        const Window root = XDefaultRootWindow(display_);
        while (focus != 0 && focus != PointerRoot && focus != root) {
            if (focus == window)
                return true;
            Window parent = 0;
            Window rootReturn = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_, focus, &rootReturn, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree(children);
            focus = parent;
        }
        return false;
    }

    // Whether the window manager says it keeps the active window on the root window.
    bool windowManagerNamesActiveWindow() {
        // Far more names than any window manager lists.
        constexpr long kMostNames = 4096;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, XDefaultRootWindow(display_), supportedAtom_, 0,
                               kMostNames, False, XA_ATOM, &type, &format, &count, &remaining,
                               &data) != Success)
            return false;
        bool named = false;
        if (data != nullptr && type == XA_ATOM && format == 32) {
            const auto* names = reinterpret_cast<const Atom*>(data);
            named = std::find(names, names + count, activeAtom_) != names + count;
        }
        if (data != nullptr)
            XFree(data);
        return named;
    }

    void noteActiveWindow() {
        const DesktopWindow active = activeWindow();
        if (active != 0 && !isOwnWindow(active))
            previous_ = active;
    }

    static int noteGrabError(Display*, XErrorEvent*) {
        grabFailed_ = true;
        return 0;
    }

    static inline bool grabFailed_ = false;
    xdo_t* xdo_;
    Display* display_;
    Atom activeAtom_ = 0;
    Atom supportedAtom_ = 0;
    DesktopWindow previous_ = 0;
    KeyCode grabbedCode_ = 0;
    unsigned grabbedMask_ = 0;
};

} // namespace

std::unique_ptr<DesktopKeyboard> x11Keyboard() {
    // Xlib finds the desktop's display itself; without one there is no keyboard to drive.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    xdo_t* xdo = xdo_new_with_opened_display(display, nullptr, 1);
    if (xdo == nullptr) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::make_unique<X11Keyboard>(xdo);
}

} // namespace tessarind::platform
