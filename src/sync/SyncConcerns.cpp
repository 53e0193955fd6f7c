/*
 * Finds the sync tools that would carry the local files away and keeps the two ways of settling
 * that. For Syncthing the ignore file is the only proof: syncConcerns() evaluates it afresh on
 * each call, and addLocalFileLines() writes the lines that make the next call pass. For the other
 * tools the answer is a comma-separated list of names, extended by withAcceptedTool() and searched
 * by isAccepted().
 */
#include "sync/SyncConcerns.h"

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "sync/LocalFiles.h"
#include "sync/SyncIgnoreRules.h"

#include <optional>

namespace tessarind::sync {

namespace {

namespace fs = std::filesystem;

// An ignore file is a few lines; a larger one is not read whole.
constexpr std::size_t kMostIgnoreBytes = 1024 * 1024;

// The names in the stored list, which separates them by commas.
bool isAccepted(std::string_view accepted, platform::SyncTool tool) {
    const std::string name = toolName(tool);
    // Whole names are compared, one per round: in `Nextcloud,Dropbox` the comma is at 9, so ten
    // characters go and `Dropbox` is left; with no further comma the rest is taken and the loop
    // ends.
    while (!accepted.empty()) {
        const std::size_t comma = accepted.find(',');
        if (accepted.substr(0, comma) == name)
            return true;
        accepted.remove_prefix(comma == std::string_view::npos ? accepted.size() : comma + 1);
    }
    return false;
}

bool syncthingKeepsLocalFilesOut(const SyncConcern& concern) {
    const std::optional<std::string> text =
        platform::readSmallFile(concern.ignoreFile, kMostIgnoreBytes);
    // A list that cannot be read proves nothing, so the tool stays a concern.
    if (!text)
        return false;
    // Included paths arrive relative to the synced root, not to the program folder.
    const SyncIgnoreRules rules(*text, [&](const std::string& path) {
        return platform::readSmallFile(concern.root / path, kMostIgnoreBytes);
    });
    return keepsLocalFilesOut(rules, concern.folderWithinRoot);
}

} // namespace

std::vector<SyncConcern> syncConcerns(const fs::path& programFolder, std::string_view accepted) {
    std::vector<SyncConcern> concerns;
    std::error_code error;
    // folderWithinRoot() compares paths by their text alone, so `.` and `..` parts have to be
    // resolved beforehand.
    const fs::path folder = fs::absolute(programFolder, error).lexically_normal();
    for (const platform::SyncedFolder& synced : platform::syncedFoldersHolding(folder)) {
        SyncConcern concern{synced.tool, synced.root, {}, {}};
        if (synced.tool == platform::SyncTool::Syncthing) {
            concern.ignoreFile = synced.root / ".stignore";
            concern.folderWithinRoot = folderWithinRoot(synced.root, folder);
            if (syncthingKeepsLocalFilesOut(concern))
                continue;
        } else if (isAccepted(accepted, synced.tool)) {
            continue;
        }
        concerns.push_back(std::move(concern));
    }
    return concerns;
}

bool addLocalFileLines(const SyncConcern& concern) {
    std::string text;
    switch (platform::kindOf(concern.ignoreFile)) {
    case platform::FileKind::Missing:
        break;
    case platform::FileKind::Regular: {
        const auto existing = platform::readSmallFile(concern.ignoreFile, kMostIgnoreBytes);
        // Going on without the old text would replace the user's patterns with ours alone, so
        // nothing is written.
        if (!existing)
            return false;
        text = *existing;
        break;
    }
    case platform::FileKind::Other:
        // A link (often to a list shared by several folders) is the user's to edit.
        return false;
    }
    return platform::replaceFileContents(concern.ignoreFile,
                                         withLocalFileLinesOnTop(text, concern.folderWithinRoot),
                                         platform::Durability::Durable);
}

// These names are also what the accepted list stores: a changed spelling would no longer match
// lists already saved, and a comma in a name would split it.
std::string toolName(platform::SyncTool tool) {
    switch (tool) {
    case platform::SyncTool::Syncthing:
        return "Syncthing";
    case platform::SyncTool::Nextcloud:
        return "Nextcloud";
    case platform::SyncTool::Dropbox:
        return "Dropbox";
    }
    return {};
}

std::string withAcceptedTool(std::string_view accepted, platform::SyncTool tool) {
    if (isAccepted(accepted, tool))
        return std::string(accepted);
    // An empty list becomes `Dropbox`, and `Nextcloud` becomes `Nextcloud,Dropbox`; a tool already
    // listed is not added twice.
    std::string list(accepted);
    if (!list.empty())
        list += ',';
    list += toolName(tool);
    return list;
}

} // namespace tessarind::sync
