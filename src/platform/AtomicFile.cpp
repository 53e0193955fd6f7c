#include "platform/AtomicFile.h"

#include "platform/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

// The last step of every replacement: the pending file, complete (and flushed if asked for),
// takes the target's name. On failure the pending file is removed and the target is kept.
bool renamePendingOverTarget(bool pendingComplete, const std::filesystem::path& pending,
                             const std::filesystem::path& target, Durability durability) {
    if (!pendingComplete || ::rename(pending.c_str(), target.c_str()) != 0) {
        ::unlink(pending.c_str());
        return false;
    }
    return durability == Durability::AtomicOnly || syncFolder(target.parent_path());
}

} // namespace

std::filesystem::path pendingReplacementPath(const std::filesystem::path& target) {
    std::filesystem::path pending = target;
    pending += ".new";
    return pending;
}

bool replaceFileContents(const std::filesystem::path& target, std::string_view data,
                         Durability durability) {
    const std::filesystem::path pending = pendingReplacementPath(target);
    const int fd =
        ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The mode given to open() applies only to a file it creates: a temporary file left
    // behind by an earlier run keeps its own mode unless it is set here.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data);
    if (ok && durability == Durability::Durable)
        ok = ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return renamePendingOverTarget(ok, pending, target, durability);
}

bool replaceFileUnflushed(const std::filesystem::path& target, std::string_view data,
                          FileIdentity& identity) {
    const std::filesystem::path pending = pendingReplacementPath(target);
    const int fd =
        ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // As in replaceFileContents: a file left behind keeps its own mode unless it is set here.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && removeFile(target) &&
              ::rename(pending.c_str(), target.c_str()) == 0;
    // After the rename, which changes the file's status time.
    ok = ok && identityOf(fd, identity);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(pending.c_str());
    return ok;
}

bool createFileWith(const std::filesystem::path& file, std::string_view data,
                    FileIdentity& identity) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && identityOf(fd, identity);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(file.c_str());
    return ok;
}

bool finishReplacement(const std::filesystem::path& target) {
    const std::filesystem::path pending = pendingReplacementPath(target);
    const int fd = ::open(pending.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = (::close(fd) == 0) && ok;
    return renamePendingOverTarget(ok, pending, target, Durability::Durable);
}

} // namespace tessarind::platform
