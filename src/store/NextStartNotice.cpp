#include "store/NextStartNotice.h"

#include "platform/BlockInputFile.h"
#include "platform/FileOps.h"
#include "store/StoreFiles.h"

#include <algorithm>
#include <optional>
#include <span>

namespace tessarind::store {
namespace {

constexpr std::string_view kLastChange = "The last change may not have been saved.";
// A note is one short line: the file stays small whatever a caller hands in.
constexpr std::size_t kMostNoteBytes = 1024;
constexpr std::size_t kMostNoticeBytes = 64 * 1024;

std::filesystem::path noticeFile(const std::filesystem::path& programFolder) {
    return StoreFiles(programFolder).lastChangeNotice;
}

// The notice's text, or nothing when there is no plain file of that name (a link or a
// folder of that name says nothing).
std::optional<std::string> readNotice(const std::filesystem::path& file) {
    if (platform::kindOf(file) != platform::FileKind::Regular)
        return std::nullopt;
    const platform::BlockInputFile input(file);
    if (!input.isOpen())
        return std::nullopt;
    std::string text(std::min<std::uint64_t>(input.size(), kMostNoticeBytes), '\0');
    if (!input.readAt(0, std::span(reinterpret_cast<unsigned char*>(text.data()), text.size())))
        return std::string();
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        if (end > begin)
            lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Writes the notice with `line` added, unless it holds that line already.
bool addLine(const std::filesystem::path& programFolder, std::string_view line) {
    const std::filesystem::path file = noticeFile(programFolder);
    std::string text = readNotice(file).value_or(std::string());
    for (const std::string& present : linesOf(text)) {
        if (present == line)
            return true;
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text.append(line);
    text += '\n';
    if (!platform::removeFile(file))
        return false;
    const int fd = platform::createExclusively(file);
    if (fd < 0)
        return false;
    const bool written = platform::writeAll(fd, text);
    platform::closeDescriptor(fd);
    return written;
}

} // namespace

bool leaveLastChangeNotice(const std::filesystem::path& programFolder) {
    return addLine(programFolder, kLastChange);
}

bool leaveNextStartNote(const std::filesystem::path& programFolder, std::string_view note) {
    std::string line(note.substr(0, kMostNoteBytes));
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line.empty() || addLine(programFolder, line);
}

NextStartNotice takeNextStartNotice(const std::filesystem::path& programFolder) {
    const std::filesystem::path file = noticeFile(programFolder);
    NextStartNotice notice;
    const std::optional<std::string> text = readNotice(file);
    if (!text || !platform::removeFile(file))
        return notice;
    for (std::string& line : linesOf(*text)) {
        if (line == kLastChange)
            notice.lastChangeMayBeLost = true;
        else
            notice.notes.push_back(std::move(line));
    }
    // A notice with nothing readable in it still says that something may be lost.
    notice.lastChangeMayBeLost = notice.lastChangeMayBeLost || notice.notes.empty();
    return notice;
}

bool takeLastChangeNotice(const std::filesystem::path& programFolder) {
    return takeNextStartNotice(programFolder).lastChangeMayBeLost;
}

} // namespace tessarind::store
