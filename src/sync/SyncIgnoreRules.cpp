/*
 * Compiles ignore patterns into regular expressions and asks them, in file order, about a path.
 * Each text is split into lines; an include is expanded where it stands, and every other pattern
 * line loses its prefixes, is translated from glob to regex and is appended to the one rule list.
 * That order carries the meaning, since ignores() stops at the first match.
 */
#include "sync/SyncIgnoreRules.h"

namespace tessarind::sync {

namespace {

// Includes that include themselves would never end.
constexpr int kMostIncludeDepth = 8;

std::string_view trimmed(std::string_view text) {
    // The carriage return counts as blank, so files with CRLF line ends give the same patterns.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool consume(std::string_view& text, std::string_view start) {
    if (text.substr(0, start.size()) != start)
        return false;
    text.remove_prefix(start.size());
    return true;
}

void appendLiteral(std::string& regex, char c) {
    static constexpr std::string_view kSpecial = R"(\^$.|?*+()[]{})";
    if (kSpecial.find(c) != std::string_view::npos)
        regex += '\\';
    regex += c;
}

// A glob as a regular expression: `*` and `?` stop at `/`, `**` does not.
std::string globToRegex(std::string_view glob) {
    std::string regex;
    // Counts the groups still open; `,` and `}` are special only inside one and plain characters
    // elsewhere.
    int braces = 0;
    for (std::size_t i = 0; i < glob.size(); ++i) {
        const char c = glob[i];
        // An escaped character is taken literally, which undoes escapedPattern(); a backslash at
        // the very end has nothing to escape and stands for itself.
        if (c == '\\' && i + 1 < glob.size()) {
            appendLiteral(regex, glob[++i]);
        } else if (c == '*') {
            if (i + 1 < glob.size() && glob[i + 1] == '*') {
                regex += ".*";
                ++i;
            } else {
                regex += "[^/]*";
            }
        } else if (c == '?') {
            // The search starts two places on, so a set has at least one member: `[]a]` is the set
            // of `]` and `a`, while a bracket that is never closed is a literal.
            regex += "[^/]";
        } else if (c == '[' && glob.find(']', i + 2) != std::string_view::npos) {
            const std::size_t close = glob.find(']', i + 2);
            std::string_view set = glob.substr(i + 1, close - i - 1);
            regex += '[';
            if (consume(set, "!") || consume(set, "^"))
                regex += '^';
            // A `-` passes unescaped, so ranges such as `a-z` keep their meaning.
            for (const char member : set) {
                if (member == '\\' || member == '[' || member == ']')
                    regex += '\\';
                regex += member;
            }
            regex += ']';
            i = close;
        } else if (c == '{') {
            ++braces;
            regex += "(?:";
        } else if (c == '}' && braces > 0) {
            --braces;
            regex += ')';
        } else if (c == ',' && braces > 0) {
            regex += '|';
        } else {
            appendLiteral(regex, c);
        }
    }
    // Groups left open are closed here so that the expression still compiles: `{a,b` becomes
    // `(?:a|b)`.
    for (; braces > 0; --braces)
        regex += ')';
    return regex;
}

// Keeps the trailing slash, so a file name can be appended directly: `lists/common` gives
// `lists/`, and `common` gives an empty string.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

SyncIgnoreRules::SyncIgnoreRules(std::string_view text, const IncludeReader& readInclude) {
    addLines(text, std::string(), readInclude, 0);
}

void SyncIgnoreRules::addLines(std::string_view text, const std::string& folder,
                               const IncludeReader& readInclude, int depth) {
    // Done for each text, since an included file may bring its own byte-order mark.
    consume(text, "\xEF\xBB\xBF");
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.substr(0, 2) == "//")
            continue;
        if (consume(line, "#include")) {
            // Relative to the including file: `#include b` within `lists/a` reads `lists/b`.
            const std::string path = folder + std::string(trimmed(line));
            // The root text has depth 0, so includes are followed eight levels deep; a deeper one,
            // or one that cannot be read, adds no rules.
            if (depth < kMostIncludeDepth && readInclude) {
                if (const auto included = readInclude(path))
                    addLines(*included, folderOf(path), readInclude, depth + 1);
            }
            continue;
        }
        if (line.front() == '#') // another directive
            continue;
        addPattern(line);
    }
}

void SyncIgnoreRules::addPattern(std::string_view line) {
    bool ignore = true;
    bool anyCase = false;
    // Prefixes may come in any order, so passes repeat until one finds none: `(?i)!x` takes two
    // passes to strip and a third to stop. `(?d)` is dropped, as it does not affect what matches.
    for (bool prefix = true; prefix;) {
        prefix = false;
        if (consume(line, "!")) {
            ignore = false;
            prefix = true;
        }
        if (consume(line, "(?i)")) {
            anyCase = true;
            prefix = true;
        }
        if (consume(line, "(?d)"))
            prefix = true;
    }
    while (line.size() > 1 && line.back() == '/')
        line.remove_suffix(1);
    if (line.empty())
        return;
    // A pattern names the path itself and, where the path is a folder, what lies in it.
    const bool rooted = consume(line, "/");
    // `/a` becomes `a(?:/.*)?`, which matches `a` and `a/b` but not `x/a`; without the slash the
    // optional front part lets `x/a` match too.
    std::string regex = rooted ? std::string() : std::string("(?:.*/)?");
    regex += globToRegex(line);
    regex += "(?:/.*)?";
    auto flags = std::regex::ECMAScript | std::regex::optimize;
    if (anyCase)
        flags |= std::regex::icase;
    try {
        rules_.push_back({std::regex(regex, flags), ignore});
    } catch (const std::regex_error&) {
        // A pattern the tool itself would refuse decides nothing.
    }
}

bool SyncIgnoreRules::ignores(std::string_view path) const {
    const std::string subject(path);
    for (const Rule& rule : rules_) {
        // The whole path has to match, not a part of it. A rule from a `!` line also ends the
        // search, with the answer that the file is not ignored.
        if (std::regex_match(subject, rule.pattern))
            return rule.ignore;
    }
    return false;
}

std::string escapedPattern(std::string_view path) {
    std::string escaped;
    for (const char c : path) {
        // A folder named `a[1]` is written `a\[1\]`, or the brackets would be read as a set and
        // match `a1` instead.
        if (std::string_view(R"(\*?[]{})").find(c) != std::string_view::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace tessarind::sync
