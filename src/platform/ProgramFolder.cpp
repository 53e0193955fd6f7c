/*
 * Reads where an executable link points and drops the file name, so "/opt/app/tool" gives
 * "/opt/app".
 */
#include "platform/ProgramFolder.h"

#include <system_error>

namespace tessarind::platform {

std::optional<std::filesystem::path> programFolderOf(const std::filesystem::path& executableLink) {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink(executableLink, error);
    // A target that is no absolute path has no folder to give.
    if (error || !executable.is_absolute() || executable.parent_path().empty())
        return std::nullopt;
    return executable.parent_path();
}

std::optional<std::filesystem::path> runningProgramFolder() {
    return programFolderOf("/proc/self/exe");
}

} // namespace tessarind::platform
