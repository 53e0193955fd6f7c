/*
 * Tells which sync tools cover a folder by looking for their marker files, and offers two small
 * helpers for listing and reading files. The search climbs from the folder to the file system's
 * root once per tool, testing each level with that tool's own marker. File system errors are not
 * thrown: they count as no marker, an empty or shortened list, or no text.
 */
#include "platform/SyncFolders.h"

#include <array>
#include <fstream>
#include <string_view>
#include <system_error>

namespace tessarind::platform {

namespace {

namespace fs = std::filesystem;

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The link itself is examined, so a marker that is a dangling link still counts.
bool isThere(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Nextcloud and ownCloud keep their journal as `.sync_<id>.db` (older clients) or
// `._sync_<id>.db` at the root they sync.
bool holdsSyncJournal(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if ((startsWith(name, ".sync_") || startsWith(name, "._sync_")) && endsWith(name, ".db"))
            return true;
    }
    return false;
}

bool isRootOf(SyncTool tool, const fs::path& folder) {
    switch (tool) {
    case SyncTool::Syncthing:
        return isThere(folder / ".stfolder");
    case SyncTool::Nextcloud:
        return holdsSyncJournal(folder);
    case SyncTool::Dropbox:
        return isThere(folder / ".dropbox") || isThere(folder / ".dropbox.cache");
    }
    return false;
}

} // namespace

std::vector<SyncedFolder> syncedFoldersHolding(const fs::path& folder) {
    std::vector<SyncedFolder> found;
    std::error_code error;
    const fs::path start = fs::absolute(folder, error).lexically_normal();
    if (error)
        return found;
    for (const SyncTool tool : {SyncTool::Syncthing, SyncTool::Nextcloud, SyncTool::Dropbox}) {
        // Each tool climbs on its own, so one folder can be reported for several tools. With
        // `.stfolder` in both /home/a and /home/a/docs, a start in /home/a/docs/x reports only
        // /home/a/docs. The root is its own parent, which ends the climb.
        for (fs::path at = start;; at = at.parent_path()) {
            if (isRootOf(tool, at)) {
                found.push_back({tool, at});
                break;
            }
            if (at == at.parent_path())
                break;
        }
    }
    return found;
}

std::vector<std::string> plainFileNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from `error`, so an entry whose type cannot be read is skipped without ending
        // the listing.
        std::error_code typeError;
        if (entry->symlink_status(typeError).type() == fs::file_type::regular && !typeError)
            names.push_back(entry->path().filename().string());
    }
    return names;
}

std::optional<std::string> readSmallFile(const fs::path& file, std::size_t most) {
    std::error_code error;
    // Checked before opening, since opening a named pipe could block until a writer appears.
    if (fs::status(file, error).type() != fs::file_type::regular || error)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    std::array<char, 4096> block{};
    // The last, short block makes `read` fail yet still has bytes to keep: 5000 bytes arrive as
    // 4096, then 904.
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        text.append(block.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > most)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return text;
}

} // namespace tessarind::platform
