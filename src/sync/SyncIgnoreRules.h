#pragma once

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::sync {

// The ignore patterns of a folder synced by Syncthing (its `.stignore`): one pattern a line,
// relative to the synced folder's root; the first pattern that matches a path decides whether
// it is ignored. A pattern matches a path, and everything inside a folder of that path; one
// without a leading `/` matches at any depth. `*`, `**`, `?`, `[...]`, `{a,b}` and `\`
// escapes, the `!`, `(?i)` and `(?d)` prefixes, `//` comments and `#include` are understood.
class SyncIgnoreRules {
public:
    // Reads an included file by its path relative to the synced folder's root; nothing when
    // it cannot be read.
    using IncludeReader = std::function<std::optional<std::string>(const std::string& path)>;

    SyncIgnoreRules() = default;
    // `text` is the root's `.stignore`.
    SyncIgnoreRules(std::string_view text, const IncludeReader& readInclude);

    // Whether the file at `path` (relative to the root, `/` between its parts) is ignored.
    bool ignores(std::string_view path) const;

private:
    struct Rule {
        std::regex pattern;
        bool ignore = true;
    };

    void addLines(std::string_view text, const std::string& folder,
                  const IncludeReader& readInclude, int depth);
    void addPattern(std::string_view line);

    std::vector<Rule> rules_;
};

// A path written as a pattern that matches exactly it: Syncthing's special characters
// escaped.
std::string escapedPattern(std::string_view path);

} // namespace tessarind::sync
