#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tessarind::platform {

// Renames `from` to `to`; fails when `from` is missing or `to` already exists. Where the
// file system has neither RENAME_NOREPLACE nor hard links, `to` is first claimed by an empty
// file created exclusively and `from` renamed over it: a process stopped in between leaves
// that empty file beside `from`.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// True when `file` itself is a regular file of no bytes (a link is not followed).
bool isEmptyRegularFile(const std::filesystem::path& file);
// True when both names lead to one file.
bool areSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

// Removes a file; true when it is gone afterwards (also when it was never there).
bool removeFile(const std::filesystem::path& file);

bool fileExists(const std::filesystem::path& file);

enum class FileKind { Missing, Regular, Other };
// What `file` itself is (a symbolic link is not followed: it is Other).
FileKind kindOf(const std::filesystem::path& file);

// Creates `file` (mode 0600) for writing, only where nothing of that name exists; a link in
// its place is never followed. The descriptor, or -1 with errno set. A file that did not get
// owner-only access (a disk that ignores modes, as FAT and NTFS mounted with umask=022) is
// removed again at once, before anything is written, and the call fails with kModesNotKept.
int createExclusively(const std::filesystem::path& file);
// The errno of createExclusively() for a file created on a disk that does not keep its mode.
// No system call gives it (the kernel's error numbers end at 4095), so a call that fails for
// a reason of its own, as a FUSE disk's EOPNOTSUPP, is never taken for such a disk.
inline constexpr int kModesNotKept = 4096;
// The same for a file of the user's own in a folder of their choosing (an export): it keeps
// whatever access that disk gives.
int createExclusivelyWhateverTheMode(const std::filesystem::path& file);
void closeDescriptor(int fd);

// Writes all of `data` to `fd`, retrying short writes; false on any error.
bool writeAll(int fd, std::string_view data);
// The same to this process's standard output.
bool writeStandardOutput(std::string_view data);

// Flushes a folder's entries (after a rename) to disk.
bool syncFolder(const std::filesystem::path& folder);

// New files of this process are created owner-only, whatever creates them.
void restrictNewFilesToOwner();

// The whole content of `file`; a missing file is first created empty (mode 0600). A link in
// its place is never followed.
std::string readFileCreatingIfMissing(const std::filesystem::path& file, std::error_code& error);

// Writes `data` over the first bytes of `file` without truncating it, creating it (mode 0600)
// when missing. Every write's byte count is checked; a link is never followed.
void overwriteFromStart(const std::filesystem::path& file, std::string_view data,
                        std::error_code& error);

} // namespace tessarind::platform
