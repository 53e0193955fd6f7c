#pragma once

#include "platform/FileIdentity.h"
#include "store/ContentHash.h"

#include <filesystem>
#include <string>

namespace tessarind::store {

// What a store file is on disk: its identity and a fingerprint of its enciphered bytes. Two
// equal identities are the same file unchanged; a file whose identity changed but whose bytes
// did not (touched, or copied back as it was) still holds the same store.
struct StoreIdentity {
    platform::FileIdentity file;
    ContentHash bytes;
    bool operator==(const StoreIdentity&) const = default;
};

enum class VersionRead {
    Read,     // `plain` holds the deciphered bytes
    Missing,  // nothing has the name
    NotAFile, // a link, a folder or anything else that is not a regular file
    Failed,   // it could not be read, or changed while it was read
};

// Reads a file that may hold a version of the store (the store itself, or a copy a sync tool
// left beside it) and deciphers it. A link is never followed.
VersionRead readStoreVersion(const std::filesystem::path& file, std::string& plain,
                             StoreIdentity& identity);

// The store file's bytes for a deciphered text, and back: the cipher is its own inverse.
std::string applyStoreCipher(std::string bytes);

// The identity of the store file as it is now, without deciphering it; false when it is
// missing, no regular file or unreadable.
bool identifyStoreFile(const std::filesystem::path& file, StoreIdentity& identity);

} // namespace tessarind::store
