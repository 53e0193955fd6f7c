#pragma once

#include "platform/SyncFolders.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::sync {

// A sync tool that would carry the program folder's plain and temporary files to other
// machines.
struct SyncConcern {
    platform::SyncTool tool;
    std::filesystem::path root; // the folder it syncs
    // Syncthing only: its ignore file at the root, and the program folder as a pattern
    // relative to the root sees it ("" for the root itself).
    std::filesystem::path ignoreFile;
    std::string folderWithinRoot;
};

// The tools that sync a folder holding `programFolder` and are not told to leave its local
// files alone. Syncthing counts until its ignore file keeps them out; a tool without such a
// list counts until the user chose to go on with it (`accepted`, as stored by
// withAcceptedTool()).
std::vector<SyncConcern> syncConcerns(const std::filesystem::path& programFolder,
                                      std::string_view accepted);

// Inserts the lines that keep the local files out at the top of the concern's Syncthing
// ignore file, creating it when missing; every line already there stays, in its order. The
// file is replaced whole or not at all. False when it could not be written, or is a link or
// not a plain file (it is then left alone).
bool addLocalFileLines(const SyncConcern& concern);

// The tool's name as the user knows it.
std::string toolName(platform::SyncTool tool);

// The stored list of tools the user chose to go on with, with `tool` added.
std::string withAcceptedTool(std::string_view accepted, platform::SyncTool tool);

} // namespace tessarind::sync
