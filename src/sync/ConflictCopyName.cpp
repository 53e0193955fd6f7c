#include "sync/ConflictCopyName.h"

#include <array>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace tessarind::sync {

namespace {

struct ConflictPattern {
    platform::SyncTool tool;
    const char* pattern;
};

// The shapes each tool gives the copy it keeps beside a file that changed on two machines at
// once. A user or device name may hold blanks and brackets of its own; the date and time are
// digits in fixed places.
constexpr std::array kPatterns{
    // Tessarind.sync-conflict-20261225-101500-ABCDEFG.ini (the device's short id)
    ConflictPattern{platform::SyncTool::Syncthing,
                    R"(Tessarind\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\.ini)"},
    // Tessarind (conflicted copy 2026-12-25 101500).ini, also with the user's name before the
    // date
    ConflictPattern{platform::SyncTool::Nextcloud,
                    R"(Tessarind \(conflicted copy (.+ )?\d{4}-\d{2}-\d{2} \d{6}\)\.ini)"},
    // Tessarind_conflict-20261225-101500.ini (older clients)
    ConflictPattern{platform::SyncTool::Nextcloud, R"(Tessarind_conflict-\d{8}-\d{6}\.ini)"},
    // Tessarind (alice's conflicted copy 2026-12-25).ini, also with a device's name, a typeset
    // apostrophe, or a counter when there are several that day: (... 2026-12-25 (1)).ini
    ConflictPattern{
        platform::SyncTool::Dropbox,
        R"(Tessarind \(.+('|\xE2\x80\x99)s conflicted copy \d{4}-\d{2}-\d{2}( \(\d+\))?\)\.ini)"},
};

} // namespace

std::optional<platform::SyncTool> conflictCopyOfStore(std::string_view fileName) {
    static const auto compiled = [] {
        std::vector<std::pair<platform::SyncTool, std::regex>> all;
        for (const ConflictPattern& entry : kPatterns)
            all.emplace_back(entry.tool, std::regex(entry.pattern, std::regex::ECMAScript));
        return all;
    }();
    const std::string name(fileName);
    for (const auto& [tool, pattern] : compiled) {
        if (std::regex_match(name, pattern))
            return tool;
    }
    return std::nullopt;
}

} // namespace tessarind::sync
