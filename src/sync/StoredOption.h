#pragma once

#include <filesystem>
#include <string>

namespace tessarind::sync {

// The `[Options]` key that names the sync tools the user chose to go on with.
inline constexpr const char* kSyncWarningAcceptedKey = "SyncWarningAccepted";

// The value of `[Options] SyncWarningAccepted` in the enciphered store `store`, read before
// the store is opened (start-up asks before the working copy is written): "" when the store
// is missing, cannot be read or lacks the key. No file is changed, and the deciphered text
// is wiped. A link is not followed.
std::string storedSyncWarningAccepted(const std::filesystem::path& store);

} // namespace tessarind::sync
