#include "platform/ShellOpen.h"

#include "platform/ProcessLauncher.h"
#include "platform/ProgramStarter.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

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

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0f];
}

// A "mailto:" target as a valid URL that decodes to exactly the text given: in the address
// part every character that may not stand there is percent-encoded (blanks, angle brackets,
// '/', non-ASCII...); after a '?' only what no URL may hold. A '%' stays, so a target that
// is already encoded is not encoded twice.
std::string encodedMailTarget(std::string_view target) {
    constexpr std::string_view kScheme = "mailto:";
    std::string url(kScheme);
    bool inHeaders = false;
    for (std::size_t i = kScheme.size(); i < target.size(); ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (c == '?')
            inHeaders = true;
        const bool allowedAnywhere =
            isUnreserved(c) ||
            std::string_view("!$'()*+,;:@%").find(static_cast<char>(c)) != std::string_view::npos;
        const bool allowedInHeaders =
            inHeaders &&
            std::string_view("/?=&#").find(static_cast<char>(c)) != std::string_view::npos;
        if (allowedAnywhere || allowedInHeaders)
            url += static_cast<char>(c);
        else
            appendEncoded(url, c);
    }
    return url;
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
        // An empty cell (or one of blanks) is nothing to open; the handler would only complain.
        std::string target = openableTarget(request.file);
        if (target.empty())
            return;
        const std::optional<std::filesystem::path> opener = findProgram("xdg-open");
        if (!opener)
            return;
        ChildProcess child = startProgram(*opener, {std::move(target)});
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

// Unicode's white space in UTF-8: what a copy from a web page or a word processor puts
// around an address (a no-break space, an ideographic space), besides blanks and tabs.
constexpr std::string_view kWhiteSpace[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::string_view trimWhiteSpace(std::string_view text) {
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::string_view space : kWhiteSpace) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

} // namespace

std::string openableTarget(const std::string& stored) {
    const std::string target(trimWhiteSpace(stored));
    if (target.empty())
        return {};
    if (startsWithNoCase(target, "mailto:"))
        return encodedMailTarget(target);
    if (namesScheme(target))
        return target;
    return "http://" + target;
}

std::shared_ptr<ShellOpener> desktopShellOpener() {
    return std::make_shared<XdgOpener>();
}

} // namespace tessarind::platform
