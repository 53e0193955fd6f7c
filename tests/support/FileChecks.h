#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace tessarind::testing {

// Every byte value 0 to 255, `repeats` times over.
inline std::string allByteValues(int repeats) {
    std::string bytes;
    for (int r = 0; r < repeats; ++r)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The permission bits of a file (0 when it is missing).
inline unsigned modeOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777U;
}

} // namespace tessarind::testing
