#pragma once

#include "sync/SyncIgnoreRules.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::sync {

// The files of the program folder that must never leave this machine: the plain working copy
// and the temporary files that hold it or the store on their way, and the encryptor, which is
// renamed between its two names while the program runs (synced, the rename would take the
// encryptor from the other machines).
inline constexpr std::array<std::string_view, 5> kLocalFiles{
    "Tessarind.tmp", "Tessarind.tmp.new", "Tessarind.ini.new", "Varnox.exe", "Tessarind.dat"};
// Also kept here, though no harm comes of syncing it: the notice a run leaves for the next
// start on this machine.
inline constexpr std::string_view kLocalNotice = "Tessarind.note";
// And the files found in the store's place that were kept aside (another user's store, a cut
// or garbage file): synced, they would turn up on every machine. A pattern, the time being
// part of the name. Neither is checked for: a list written before they were added is still
// complete.
inline constexpr std::string_view kKeptAsidePattern = "Tessarind.ini.unreadable-*";

// The program folder as seen from the synced folder's root (`root` holds `programFolder`):
// "" for the root itself, else "/sub/folder".
std::string folderWithinRoot(const std::filesystem::path& root,
                             const std::filesystem::path& programFolder);

// Whether the rules ignore every file of kLocalFiles in the folder at `folderWithinRoot`.
bool keepsLocalFilesOut(const SyncIgnoreRules& rules, std::string_view folderWithinRoot);

// The lines that keep the local files out, for the folder at `folderWithinRoot`: a comment,
// then one pattern per file, each matching exactly that file.
std::vector<std::string> localFileLines(std::string_view folderWithinRoot);

// `ignoreText` with localFileLines() inserted at its top (after a byte-order mark), every
// line of it kept as it was, in its order; the new lines end as its lines do.
std::string withLocalFileLinesOnTop(std::string_view ignoreText, std::string_view folderWithinRoot);

} // namespace tessarind::sync
