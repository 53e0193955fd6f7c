/*
 * Turns what stat() or fstat() reports into a FileIdentity, through one conversion, so that a
 * path's identity can be compared with an open file's.
 */
#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

namespace tessarind::platform {
namespace {

// 2 s and 5 ns give 2000000005.
std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(time.tv_nsec);
}

FileIdentity fromStat(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = nanoseconds(info.st_mtim);
    identity.changedNs = nanoseconds(info.st_ctim);
    return identity;
}

} // namespace

// A symbolic link is followed: the identity is its target's, and a link that leads nowhere counts
// as Missing.
IdentityLookup identityOf(const std::filesystem::path& file, FileIdentity& identity) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        identity = FileIdentity{};
        return errno == ENOENT ? IdentityLookup::Missing : IdentityLookup::Failed;
    }
    identity = fromStat(info);
    return IdentityLookup::Found;
}

bool identityOf(int fd, FileIdentity& identity) {
    struct stat info {};
    // Unlike the lookup by path, a failure leaves the caller's identity as it was.
    if (::fstat(fd, &info) != 0)
        return false;
    identity = fromStat(info);
    return true;
}

} // namespace tessarind::platform
