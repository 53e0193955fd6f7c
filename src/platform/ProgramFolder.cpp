#include "platform/ProgramFolder.h"

#include <system_error>

namespace tessarind::platform {

std::filesystem::path runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path();
    return executable.parent_path();
}

} // namespace tessarind::platform
