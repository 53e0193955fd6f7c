#include "platform/ShellOpen.h"

#include "platform/ProcessLauncher.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tessarind::platform {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// "scheme://..." or one of the schemes that go without the slashes.
bool namesScheme(std::string_view target) {
    for (std::string_view bare : {"mailto:", "news:", "tel:"}) {
        if (startsWithNoCase(target, bare))
            return true;
    }
    const std::size_t colon = target.find("://");
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(target.front())))
        return false;
    return std::all_of(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) {
                           const auto u = static_cast<unsigned char>(c);
                           return std::isalnum(u) || c == '+' || c == '-' || c == '.';
                       });
}

class XdgOpener final : public ShellOpener {
public:
    XdgOpener() = default;
    XdgOpener(const XdgOpener&) = delete;
    XdgOpener& operator=(const XdgOpener&) = delete;
    // A handler may run for as long as the page it opened is shown: the program never waits
    // for one at its end.
    ~XdgOpener() override {
        for (ChildProcess& child : running_)
            child.detach();
    }

    void open(const ShellOpenRequest& request) override {
        reapEnded();
        // An empty cell is nothing to open; the handler would only complain.
        if (request.file.empty())
            return;
        ChildProcess child = startProgram("/usr/bin/xdg-open", {openableTarget(request.file)});
        if (child.isRunning())
            running_.push_back(std::move(child));
    }

private:
    // Handlers that have ended are reaped at the next open, so none lingers as a zombie and
    // nothing ever waits for one that is still running.
    void reapEnded() {
        std::erase_if(running_, [](ChildProcess& child) { return child.hasEnded(); });
    }

    std::vector<ChildProcess> running_;
};

} // namespace

std::string openableTarget(const std::string& target) {
    if (target.empty() || namesScheme(target))
        return target;
    return "http://" + target;
}

std::shared_ptr<ShellOpener> desktopShellOpener() {
    return std::make_shared<XdgOpener>();
}

} // namespace tessarind::platform
