/*
 * Turns the program folder's place below a synced root into ignore patterns, and checks whether a
 * set of rules already covers the local files. The folder string from folderWithinRoot() feeds
 * both the check and the lines to insert.
 */
#include "sync/LocalFiles.h"

namespace tessarind::sync {

std::string folderWithinRoot(const std::filesystem::path& root,
                             const std::filesystem::path& programFolder) {
    std::string within;
    // With root `/home/a/Sync` and folder `/home/a/Sync/apps/t` the parts are `apps` and `t`,
    // giving `/apps/t`; two equal paths give the single part `.`, which is skipped, so the result
    // is empty.
    for (const std::filesystem::path& part : programFolder.lexically_relative(root)) {
        if (part == ".")
            continue;
        within += '/';
        within += part.string();
    }
    return within;
}

bool keepsLocalFilesOut(const SyncIgnoreRules& rules, std::string_view folderWithinRoot) {
    // Paths are matched without the leading `/`.
    std::string folder(folderWithinRoot.substr(folderWithinRoot.empty() ? 0 : 1));
    if (!folder.empty())
        folder += '/';
    for (const std::string_view file : kLocalFiles) {
        if (!rules.ignores(folder + std::string(file)))
            return false;
    }
    return true;
}

std::vector<std::string> localFileLines(std::string_view folderWithinRoot) {
    std::vector<std::string> lines{"// Tessarind: plain and temporary files stay on this machine"};
    // Only the folder is escaped: the `*` that ends kKeptAsidePattern has to stay a wildcard.
    const std::string folder = escapedPattern(folderWithinRoot);
    for (const std::string_view file : kLocalFiles)
        lines.push_back(folder + "/" + std::string(file));
    lines.push_back(folder + "/" + std::string(kLocalNotice));
    lines.push_back(folder + "/" + std::string(kKeptAsidePattern));
    return lines;
}

std::string withLocalFileLinesOnTop(std::string_view ignoreText,
                                    std::string_view folderWithinRoot) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string text;
    if (ignoreText.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text += kByteOrderMark;
        ignoreText.remove_prefix(kByteOrderMark.size());
    }
    // The first line alone decides the line ending; a text without any line break gets `\n`.
    const std::size_t firstEnd = ignoreText.find('\n');
    const bool crlf =
        firstEnd != std::string_view::npos && firstEnd > 0 && ignoreText[firstEnd - 1] == '\r';
    // The first matching pattern decides, so these lines must stand before any `!` line of the
    // user's that would let a file through.
    for (const std::string& line : localFileLines(folderWithinRoot)) {
        text += line;
        text += crlf ? "\r\n" : "\n";
    }
    text += ignoreText;
    return text;
}

} // namespace tessarind::sync
