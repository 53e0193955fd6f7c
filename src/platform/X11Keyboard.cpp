// The desktop keyboard on X11, through libxdo: it finds a keycode for every character and maps
// a spare one for a character that no key of the layout produces, so that any text arrives as
// typed.
#include "platform/DesktopKeyboard.h"
#include "platform/SecretWipe.h"
#include "platform/SpareKeyPlan.h"

extern "C" {
#include <xdo.h>
}
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <clocale>
#include <cwchar>
#include <locale.h>
#include <unistd.h>
#include <vector>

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

// A keystroke's pause, in microseconds.
constexpr useconds_t kKeyDelay = 12000;
// The pause, in microseconds, between the last key typed on a spare keycode and its next change:
// a receiver reads the keyboard map when it handles the news of a change, which a busy one does
// long after the keys were sent; a map changed again by then would turn them into other
// characters.
constexpr useconds_t kLateReaderPause = 400000;

// The symbol of a character as X names it: Latin-1 as it is, the rest of Unicode offset.
KeySym keysymOfCharacter(wchar_t character) {
    if (character == L'\n')
        return XK_Return;
    if (character == L'\t')
        return XK_Tab;
    const auto code = static_cast<unsigned long>(character);
    const KeySym symbol = code >= 0x100 ? code + 0x01000000 : code;
    return XKeysymToString(symbol) != nullptr ? symbol : NoSymbol;
}

// Latin capitals need Shift, whatever level the layout lists them on.
bool isLatinCapital(wchar_t c) {
    return (c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
}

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
        if ((mask & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask)) != 0)
            return true;
        // The shortcut's own key: until it is let go the keyboard stays grabbed, and a key
        // typed meanwhile would come back to this program instead of the window.
        std::array<char, 32> down{};
        XQueryKeymap(display_, down.data());
        return grabbedCode_ != 0 && (down[grabbedCode_ / 8] & (1 << (grabbedCode_ % 8))) != 0;
    }

    // Every character beyond the layout gets its spare keycode before the first key is sent, and
    // the map changes back only once the whole text has been read; with more distinct such
    // characters than spare keycodes, a keycode takes another symbol only after a pause.
    bool typeText(std::string_view text) override {
        std::vector<charcodemap_t> keys;
        const bool known = keysOf(text, keys);
        std::vector<unsigned long> missing(keys.size(), 0);
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].needs_binding != 0)
                missing[i] = keys[i].symbol;
        const SpareKeyPlan plan = planSpareKeys(missing, spareKeycodes());
        bool typed = known && plan.codes.size() == keys.size();
        if (typed)
            typed = typePlanned(keys, plan);
        wipeMemory(keys.data(), keys.size() * sizeof(charcodemap_t));
        wipeMemory(missing.data(), missing.size() * sizeof(unsigned long));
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
    // Empties the spare keycodes again on every way out of the typing, once the keys sent on
    // them have had time to be read.
    class SpareKeysInUse {
    public:
        SpareKeysInUse(X11Keyboard& keyboard, const std::vector<unsigned>& codes)
            : keyboard_(keyboard), codes_(codes) {}
        ~SpareKeysInUse() {
            if (codes_.empty())
                return;
            keyboard_.waitForLateReaders();
            keyboard_.remap(codes_, std::vector<unsigned long>(codes_.size(), NoSymbol));
        }
        SpareKeysInUse(const SpareKeysInUse&) = delete;
        SpareKeysInUse& operator=(const SpareKeysInUse&) = delete;

    private:
        X11Keyboard& keyboard_;
        const std::vector<unsigned>& codes_;
    };

    // The keys of each character as libxdo finds them in the layout, or its symbol marked as
    // needing a binding; false for text that is no UTF-8 or a character X has no symbol for.
    bool keysOf(std::string_view text, std::vector<charcodemap_t>& keys) {
        const Utf8Locale utf8;
        std::mbstate_t state{};
        std::size_t at = 0;
        while (at < text.size()) {
            wchar_t character = 0;
            const std::size_t length =
                std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
            if (length == 0 || length > text.size() - at)
                return false;
            at += length;
            charcodemap_t key{};
            key.key = character;
            key.symbol = keysymOf(character);
            if (key.symbol == NoSymbol)
                return false;
            key.needs_binding = 1;
            for (int i = 0; i < xdo_->charcodes_len; ++i) {
                const charcodemap_t& known = xdo_->charcodes[i];
                if (known.symbol == key.symbol) {
                    key.code = known.code;
                    key.group = known.group;
                    key.modmask = known.modmask | (isLatinCapital(character) ? ShiftMask : 0);
                    key.needs_binding = 0;
                    break;
                }
            }
            keys.push_back(key);
        }
        return true;
    }

    // The layout's own symbol for the character where it has one, else X's name for it.
    KeySym keysymOf(wchar_t character) const {
        for (int i = 0; i < xdo_->charcodes_len; ++i)
            if (xdo_->charcodes[i].key == character && xdo_->charcodes[i].symbol != NoSymbol)
                return xdo_->charcodes[i].symbol;
        return keysymOfCharacter(character);
    }

    bool typePlanned(std::vector<charcodemap_t>& keys, const SpareKeyPlan& plan) {
        const SpareKeysInUse inUse(*this, plan.used);
        std::size_t next = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (next < plan.remaps.size() && plan.remaps[next].before == i) {
                if (next > 0)
                    waitForLateReaders();
                if (!remap(plan.remaps[next].codes, plan.remaps[next].symbols))
                    return false;
                ++next;
            }
            if (plan.codes[i] != 0) {
                keys[i].code = static_cast<KeyCode>(plan.codes[i]);
                keys[i].group = 0;
                keys[i].modmask = 0;
                keys[i].needs_binding = 0;
            }
            if (xdo_send_keysequence_window_list_do(xdo_, CURRENTWINDOW, &keys[i], 1, True, nullptr,
                                                    kKeyDelay / 2) != XDO_SUCCESS ||
                xdo_send_keysequence_window_list_do(xdo_, CURRENTWINDOW, &keys[i], 1, False,
                                                    nullptr, kKeyDelay / 2) != XDO_SUCCESS)
                return false;
        }
        return true;
    }

    // Keycodes with no symbol at all in the current map.
    std::vector<unsigned> spareKeycodes() {
        const int low = xdo_->keycode_low;
        const int count = xdo_->keycode_high - low + 1;
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), count, &perCode);
        std::vector<unsigned> spare;
        if (map == nullptr)
            return spare;
        for (int code = 0; code < count; ++code) {
            const KeySym* row = map + static_cast<std::ptrdiff_t>(code) * perCode;
            if (std::all_of(row, row + perCode, [](KeySym s) { return s == NoSymbol; }))
                spare.push_back(static_cast<unsigned>(low + code));
        }
        XFree(map);
        return spare;
    }

    // Gives the keycodes their symbols in one change of the map (one notice to every program),
    // and waits until the server has made it.
    bool remap(const std::vector<unsigned>& codes, const std::vector<unsigned long>& symbols) {
        const auto [first, last] = std::minmax_element(codes.begin(), codes.end());
        const int count = static_cast<int>(*last - *first) + 1;
        int perCode = 0;
        KeySym* current =
            XGetKeyboardMapping(display_, static_cast<KeyCode>(*first), count, &perCode);
        if (current == nullptr)
            return false;
        std::vector<KeySym> map(current, current + static_cast<std::ptrdiff_t>(count) * perCode);
        XFree(current);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const auto row = static_cast<std::ptrdiff_t>(codes[i] - *first) * perCode;
            std::fill_n(map.begin() + row, perCode, NoSymbol);
            map[static_cast<std::size_t>(row)] = symbols[i];
        }
        remapFailed_ = false;
        const XErrorHandler previous = XSetErrorHandler(&X11Keyboard::noteRemapError);
        XChangeKeyboardMapping(display_, static_cast<int>(*first), perCode, map.data(), count);
        XSync(display_, False);
        XSetErrorHandler(previous);
        wipeMemory(map.data(), map.size() * sizeof(KeySym));
        return !remapFailed_;
    }

    // Once the server has handled every key sent, the pause a late receiver needs to read them
    // with the map they were sent under.
    void waitForLateReaders() {
        XSync(display_, False);
        usleep(kLateReaderPause);
    }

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

    static int noteRemapError(Display*, XErrorEvent*) {
        remapFailed_ = true;
        return 0;
    }

    static inline bool grabFailed_ = false;
    static inline bool remapFailed_ = false;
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
