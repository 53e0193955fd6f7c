/*
 * Turns a file's identity into one line of text and back: the tag, then device, inode, size and
 * modification time in decimal, each after one space, then a newline. Writer and reader must keep
 * the same order of numbers, since nothing in the line names them. The identity read back can then
 * be compared with one looked up later.
 */
#include "store/CommittedFile.h"

#include <charconv>
#include <string>

namespace tessarind::store {

namespace {

constexpr std::string_view kTag = "committed";

template <typename Number> bool readNumber(std::string_view& text, Number& number) {
    // The number is taken off the front of `text`, so each call starts where the last one stopped:
    // " 59 1200" gives 59 and leaves " 1200".
    if (text.empty() || text.front() != ' ')
        return false;
    text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

} // namespace

std::string committedFileLine(const platform::FileIdentity& written) {
    std::string line(kTag);
    for (const std::string& number :
         {std::to_string(written.device), std::to_string(written.inode),
          std::to_string(written.size), std::to_string(written.modifiedNs)}) {
        line += ' ';
        line += number;
    }
    line += '\n';
    return line;
}

std::optional<platform::FileIdentity> readCommittedFileLine(std::string_view line) {
    if (!line.starts_with(kTag))
        return std::nullopt;
    line.remove_prefix(kTag.size());
    platform::FileIdentity identity;
    // Only the newline may remain after the four numbers, so a cut-off line or one with a fifth
    // number is refused.
    if (!readNumber(line, identity.device) || !readNumber(line, identity.inode) ||
        !readNumber(line, identity.size) || !readNumber(line, identity.modifiedNs) ||
        line != "\n" || identity.size < 0)
        return std::nullopt;
    return identity;
}

bool isCommittedFile(const platform::FileIdentity& committed, const platform::FileIdentity& found) {
    return platform::sameFile(committed, found) && committed.size == found.size &&
           committed.modifiedNs == found.modifiedNs;
}

} // namespace tessarind::store
