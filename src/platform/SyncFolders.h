#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessarind::platform {

// The sync tools whose folders can be told by a marker they keep in the folder they sync.
enum class SyncTool {
    Syncthing, // `.stfolder` at the synced folder's root
    Nextcloud, // Nextcloud's or ownCloud's `.sync_*.db` / `._sync_*.db` there
    Dropbox,   // `.dropbox` or `.dropbox.cache` there
};

// A folder that a sync tool keeps equal on other machines, holding the program folder.
struct SyncedFolder {
    SyncTool tool;
    std::filesystem::path root;

    bool operator==(const SyncedFolder&) const = default;
};

// The synced folders that hold `folder`, found by their markers in it and in every folder
// above it: for each tool the nearest root only (the one whose rules apply to `folder`),
// in the order of the tools.
std::vector<SyncedFolder> syncedFoldersHolding(const std::filesystem::path& folder);

// The names of the plain files in `folder` (not links, not folders); empty when it cannot be
// listed.
std::vector<std::string> plainFileNamesIn(const std::filesystem::path& folder);

// The whole text of a small file (a link is followed); nothing when it is missing or cannot
// be read, or is larger than `most` bytes.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::size_t most);

} // namespace tessarind::platform
