#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace tessarind::fuzzing {

// A scratch folder for one fuzzing process, made once, used by every input and removed when
// the process exits.
inline const std::filesystem::path& scratchFolder() {
    static char made[PATH_MAX] = {};
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessarind-fuzz-XXXXXX").string();
        if (pattern.size() >= PATH_MAX || ::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        std::memcpy(made, pattern.c_str(), pattern.size() + 1);
        // Outlives the path object: exit handlers run after static destructors registered
        // later.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace tessarind::fuzzing
