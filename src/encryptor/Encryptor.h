#pragma once

#include <filesystem>

namespace tessarind::encryptor {

// Enciphers the working copy of `programFolder` into a fresh store file, replacing the old
// store only once the new one is complete on disk. A missing or empty working copy leaves an
// existing store as it is (an empty store is created only where none exists). True on
// success.
bool encipherWorkingCopy(const std::filesystem::path& programFolder);

} // namespace tessarind::encryptor
