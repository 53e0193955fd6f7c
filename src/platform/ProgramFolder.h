#pragma once

#include <filesystem>
#include <optional>

namespace tessarind::platform {

// The folder of the running executable: where the store and its files live. Nothing when it
// cannot be told: no other folder (the current one, say) may stand in for it.
std::optional<std::filesystem::path> runningProgramFolder();

// The folder of the executable that `executableLink` (a /proc/PID/exe style link) names.
std::optional<std::filesystem::path> programFolderOf(const std::filesystem::path& executableLink);

} // namespace tessarind::platform
