#pragma once

#include "platform/DesktopKeyboard.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace tessarind::testing {

// A desktop keyboard that writes down what would be typed ("<Tab>" and "<Enter>" for the
// keys) and whose active window, titles and own windows the test sets; `afterStep` runs after
// each typed text or key, so that a test can move the focus in the middle of a run.
class RecordingKeyboard final : public platform::DesktopKeyboard {
public:
    platform::DesktopWindow active = 0;
    platform::DesktopWindow previous = 0;
    std::set<platform::DesktopWindow> own;
    std::map<platform::DesktopWindow, std::string> titles;
    std::string typed;
    std::function<void()> afterStep;
    int presses = 0;

    platform::DesktopWindow activeWindow() override { return active; }
    std::string windowTitle(platform::DesktopWindow window) override { return titles[window]; }
    bool isOwnWindow(platform::DesktopWindow window) override { return own.contains(window); }
    platform::DesktopWindow previousWindow() override { return previous; }
    bool modifiersHeld() override { return false; }
    bool typeText(std::string_view text) override { return record(std::string(text)); }
    bool pressKey(Key key) override { return record(key == Key::Tab ? "<Tab>" : "<Enter>"); }
    bool grabShortcut(unsigned long, unsigned) override { return true; }
    void releaseShortcut() override {}
    int eventDescriptor() override { return -1; }
    int readEvents() override { return std::exchange(presses, 0); }

private:
    bool record(const std::string& text) {
        typed += text;
        if (afterStep)
            afterStep();
        return true;
    }
};

} // namespace tessarind::testing
