#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessarind::platform {

// What a program hands the desktop to open a target with its default handler: a web
// address, a "mailto:" target or a file. The fields follow the classic shell-open call; the
// Linux desktop uses only the target.
struct ShellOpenRequest {
    std::uintptr_t ownerWindow = 0; // the window that asks, 0 for none
    std::string operation = "open";
    std::string file;       // the target
    std::string parameters; // for a program target
    std::string directory;  // for a program target
    int showCommand = 1;    // a normal window
    bool operator==(const ShellOpenRequest&) const = default;
};

// Opens targets with the desktop's default handler. It returns at once and tells nothing
// of the outcome: the handler is another program, and nothing waits for it.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual void open(const ShellOpenRequest& request) = 0;
};

// The desktop's opener: xdg-open, started with an argument vector. A target without a
// scheme ("www.example.org") opens as a web address, as a user who typed it means it.
std::shared_ptr<ShellOpener> desktopShellOpener();

// The target as the desktop opener hands it on: the blanks around it dropped (a cell may
// hold " http://x", which is still that address), "http://" put before a target that names no
// scheme, so that it can neither be taken for a file nor for an option of the handler; a
// "mailto:" target percent-encoded into a valid URL that decodes to the very text given.
std::string openableTarget(const std::string& target);

// Keeps every request instead of opening anything: for tests.
class RecordingShellOpener final : public ShellOpener {
public:
    void open(const ShellOpenRequest& request) override { requests.push_back(request); }
    std::vector<ShellOpenRequest> requests;
};

} // namespace tessarind::platform
