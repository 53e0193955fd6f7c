#pragma once

#include "platform/FileIdentity.h"

#include <filesystem>

namespace tessarind::encryptor {

enum class Outcome {
    Enciphered,        // the store was replaced with the working copy enciphered
    NothingToEncipher, // no working copy, or an empty one: an existing store was kept
    Failed,            // a file could not be read or written; the store is as it was
};

// Enciphers the working copy of `programFolder` into a fresh store file, replacing the old
// store only once the new one is complete on disk. A missing or empty working copy leaves an
// existing store as it is (an empty store is created only where none exists). A store that
// is a link or not a regular file is never replaced. A run fails at once, touching nothing,
// while another process holds the folder's lock and has not handed it to this one. After
// Enciphered, `written` (when given) is the new store file as this run wrote it.
Outcome encipherWorkingCopy(const std::filesystem::path& programFolder,
                            platform::FileIdentity* written = nullptr);

// The exit status for an outcome: 0 only for a real replace of the store.
int exitStatusOf(Outcome outcome);

} // namespace tessarind::encryptor
