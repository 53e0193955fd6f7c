#include "platform/AtomicFile.h"

#include "platform/FileCalls.h"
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
    if (!pendingComplete || filecalls::rename(pending.c_str(), target.c_str()) != 0) {
        filecalls::unlink(pending.c_str());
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
    // A temporary file left behind by an earlier run goes first; the new one is created
    // exclusively, so that whatever appears under its name in between (a planted link)
    // makes the replacement fail instead of receiving the data.
    if (!removeFile(pending))
        return false;
    const int fd = createExclusively(pending);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data);
    if (ok && durability == Durability::Durable)
        ok = filecalls::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return renamePendingOverTarget(ok, pending, target, durability);
}

bool replaceFileUnflushed(const std::filesystem::path& target, std::string_view data,
                          FileIdentity& identity) {
    const std::filesystem::path pending = pendingReplacementPath(target);
    // As in replaceFileContents: created afresh and exclusively.
    if (!removeFile(pending))
        return false;
    const int fd = createExclusively(pending);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && removeFile(target) &&
              filecalls::rename(pending.c_str(), target.c_str()) == 0;
    // After the rename, which changes the file's status time.
    ok = ok && identityOf(fd, identity);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        filecalls::unlink(pending.c_str());
    return ok;
}

bool createFileWith(const std::filesystem::path& file, std::string_view data,
                    FileIdentity& identity) {
    const int fd = createExclusively(file);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && identityOf(fd, identity);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        filecalls::unlink(file.c_str());
    return ok;
}

} // namespace tessarind::platform
