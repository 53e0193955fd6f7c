#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tessarind::platform {

// Renames `from` to `to`; fails when `from` is missing or `to` already exists.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; true when it is gone afterwards (also when it was never there).
bool removeFile(const std::filesystem::path& file);

bool fileExists(const std::filesystem::path& file);

// Writes all of `data` to `fd`, retrying short writes; false on any error.
bool writeAll(int fd, std::string_view data);

// Flushes a folder's entries (after a rename) to disk.
bool syncFolder(const std::filesystem::path& folder);

// New files of this process are created owner-only, whatever creates them.
void restrictNewFilesToOwner();

// The whole content of `file`; a missing file is first created empty (mode 0600).
std::string readFileCreatingIfMissing(const std::filesystem::path& file, std::error_code& error);

// Writes `data` over the first bytes of `file` without truncating it, creating it (mode 0600)
// when missing. Every write's byte count is checked.
void overwriteFromStart(const std::filesystem::path& file, std::string_view data,
                        std::error_code& error);

} // namespace tessarind::platform
