// A target window for auto-type: a plain X window titled by its first argument that appends
// every character it receives to the file named by its second, in UTF-8 (Tab as a tab,
// Return as a line feed), so that a test reads exactly what arrived.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdio>
#include <string>

namespace {

// The character a keysym stands for: Latin-1 keysyms are their code points, Unicode keysyms
// carry theirs above 0x1000000, the euro sign has a keysym of its own.
unsigned long codePointOf(KeySym keysym) {
    if (keysym >= 0x20 && keysym <= 0xff)
        return keysym;
    if (keysym >= 0x1000100 && keysym <= 0x110ffff)
        return keysym - 0x1000000;
    if (keysym == XK_EuroSign)
        return 0x20ac;
    return 0;
}

std::string utf8(unsigned long cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    std::FILE* out = std::fopen(argv[2], "ab");
    if (out == nullptr)
        return 1;
    const Window window =
        XCreateSimpleWindow(display, XDefaultRootWindow(display), 0, 0, 300, 120, 0, 0, 0xffffff);
    XStoreName(display, window, argv[1]);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSelectInput(display, window, KeyPressMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.type != KeyPress)
            continue;
        char ignored[8];
        KeySym keysym = NoSymbol;
        XLookupString(&event.xkey, ignored, sizeof ignored, &keysym, nullptr);
        std::string typed;
        if (keysym == XK_Tab)
            typed = "\t";
        else if (keysym == XK_Return)
            typed = "\n";
        else if (const unsigned long cp = codePointOf(keysym))
            typed = utf8(cp);
        std::fwrite(typed.data(), 1, typed.size(), out);
        std::fflush(out);
    }
}
