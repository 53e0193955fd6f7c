#pragma once

#include <filesystem>

namespace tessarind::platform {

// True when this process may create and rename files in `folder` (its own permissions, the
// mount's read-only flag and the folder's ownership all count).
bool canCreateFilesIn(const std::filesystem::path& folder);

} // namespace tessarind::platform
