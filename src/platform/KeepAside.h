#pragma once

#include <ctime>
#include <filesystem>
#include <optional>

namespace tessarind::platform {

// Moves whatever has the name `file` (a file, a folder, a link: never followed) aside to
// `<name>.unreadable-<YYYYMMDD-HHMMSS>` in the same folder (local time of `when`, with "-2",
// "-3", ... when that name is taken), so that nothing in it is lost and its name is free
// again. A file or folder kept so is made owner-only through a descriptor opened without
// following a link; a link keeps its own. A plain file that cannot be moved is copied there
// instead. The new name, or nothing when it could be neither moved nor copied.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::time_t when);

} // namespace tessarind::platform
