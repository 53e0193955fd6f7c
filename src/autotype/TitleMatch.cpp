/*
 * Finds the records that a window title points to, either by the host in their address or by their
 * name. Title, host and name are all lowered first, so the comparisons themselves are plain byte
 * searches. A host may appear anywhere in the title, while a name must stand there as a whole
 * word.
 */
#include "autotype/TitleMatch.h"

#include "platform/AsciiCase.h"

namespace tessarind::autotype {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = platform::toLowerAscii(c);
    return result;
}

// Letters and digits, and every byte of a character beyond ASCII, make up words.
bool isWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

// An occurrence inside a longer word does not end the search: in "shopping shop" the match at 0
// fails on the "p" after it, and the one at 9 succeeds.
bool containsWord(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !isWordByte(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool endsWord = end == text.size() || !isWordByte(text[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Measured in bytes, after the name has been trimmed.
constexpr std::size_t kShortestName = 3;

} // namespace

std::string hostOf(std::string_view address) {
    address = trimmed(address);
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find_first_of("/?#"));
    if (const std::size_t user = address.rfind('@'); user != std::string_view::npos)
        address.remove_prefix(user + 1);
    address = address.substr(0, address.find(':'));
    std::string host = lower(address);
    if (host.starts_with("www."))
        host.erase(0, 4);
    return host;
}

TitleMatches matchTitle(std::string_view title, const std::vector<TitleCandidate>& candidates) {
    const std::string folded = lower(title);
    TitleMatches matches;
    for (const TitleCandidate& candidate : candidates) {
        const std::string host = hostOf(candidate.address);
        // An empty host would be found in every title, so a record without an address can match
        // only by its name.
        const bool byHost = !host.empty() && folded.find(host) != std::string::npos;
        const std::string name = lower(trimmed(candidate.name));
        const bool byName = name.size() >= kShortestName && containsWord(folded, name);
        if (byHost || byName) {
            // Both lists grow together, so an index means the same record in each.
            matches.records.push_back(candidate);
            matches.byHost.push_back(byHost);
        }
    }
    return matches;
}

} // namespace tessarind::autotype
