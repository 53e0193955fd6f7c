#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <tuple>

namespace tessarind::testing {

// What a folder holds, file by file (inode, size, mode, change time): two snapshots are equal
// only when no file was created, removed, renamed, written or had its mode changed between
// them.
inline std::map<std::string, std::tuple<ino_t, off_t, mode_t, long, long>>
folderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::tuple<ino_t, off_t, mode_t, long, long>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0)
            files[entry.path().filename().string()] = {info.st_ino, info.st_size, info.st_mode,
                                                       info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
    }
    return files;
}

} // namespace tessarind::testing
