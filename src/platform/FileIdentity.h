#pragma once

#include <cstdint>
#include <filesystem>

namespace tessarind::platform {

// What the file system tells about a file without reading it. Two equal identities mean
// that, as far as the file system can tell, the file has been neither replaced nor written
// in between (a write of the same size within one tick of the file system's clock cannot be
// told). A missing file has the default identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Whether two identities name the same file (device and inode), whatever was written to it
// in between: a second name of a file (a hard link, a bind mount, a name in other case on a
// disk that ignores case) has the same.
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

enum class IdentityLookup { Found, Missing, Failed };

// The identity of the file the path names now.
IdentityLookup identityOf(const std::filesystem::path& file, FileIdentity& identity);

// The identity of an open file.
bool identityOf(int fd, FileIdentity& identity);

} // namespace tessarind::platform
