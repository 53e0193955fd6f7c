#pragma once

#include "platform/FileIdentity.h"

#include <filesystem>
#include <string_view>

namespace tessarind::platform {

enum class Durability {
    // The rename is atomic for readers; a power cut may still lose the new content.
    AtomicOnly,
    // The data and the folder entry are flushed to disk before the call returns.
    Durable,
};

// Replaces `target` with exactly `data`: writes "<target>.new" (mode 0600), checks every
// write's byte count, then renames it over `target`. On any failure the temporary file is
// removed, `target` is left as it was and the call returns false.
bool replaceFileContents(const std::filesystem::path& target, std::string_view data,
                         Durability durability);

// Replaces `target` with exactly `data` so that nobody waits for the disk: writes
// "<target>.new" (mode 0600, every write's byte count checked), removes `target` and gives the
// new file its name, without flushing anything. A reader finds the whole old file, the whole
// new one or none. Removing the old file first keeps the file system from writing the new one
// out at once, as it does when a rename replaces a file. `identity` receives the new file's.
// On a failure before the removal `target` is left as it was; in every failure the temporary
// file is removed and the call returns false.
bool replaceFileUnflushed(const std::filesystem::path& target, std::string_view data,
                          FileIdentity& identity);

// Creates `file`, which must not exist, with exactly `data` (mode 0600), unflushed; a symbolic
// link in its place is not followed. `identity` receives the new file's. On failure a file
// this call created is removed.
bool createFileWith(const std::filesystem::path& file, std::string_view data,
                    FileIdentity& identity);

// The temporary name replaceFileContents uses for `target`.
std::filesystem::path pendingReplacementPath(const std::filesystem::path& target);

} // namespace tessarind::platform
