/*
 * Names the calling thread after the executable's file name, or leaves its name alone when the
 * link cannot be read.
 */
#include "platform/ProcessName.h"

#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <system_error>

namespace tessarind::platform {

void nameProcessAfterItsFile() {
    std::error_code error;
    // A program started through /proc/self/fd/7 would otherwise be named "7"; this link leads to
    // the real file.
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return;
    // The kernel keeps the first 15 bytes.
    const std::string name = file.filename().string();
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

} // namespace tessarind::platform
