/*
 * Locks a folder with flock() on a descriptor of the folder itself, which stays open for as long
 * as the lock is held. The lock belongs to the open folder, not to the process, so a child that
 * inherits the descriptor shares it. isInheritedFor() relies on this to find it again.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tessarind::platform {

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto giveUpAt = std::chrono::steady_clock::now() + patience;
    // The deadline is checked only after a failed try, so zero patience still tries once, and 50
    // ms tries at about 0, 20, 40 and 60 ms.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = errno == EWOULDBLOCK;
        if (!heldElsewhere_ || std::chrono::steady_clock::now() >= giveUpAt) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // An earlier round of the wait may have set it.
    heldElsewhere_ = false;
    fd_ = fd;
}

bool FolderLock::isInheritedFor(const std::filesystem::path& folder) {
    struct stat wanted {};
    if (::stat(folder.c_str(), &wanted) != 0)
        return false;
    // The descriptor keeps the number it had in the parent: every open one is looked at. A
    // lock taken again through the same open folder succeeds only for its holder.
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        int fd = -1;
        try {
            fd = std::stoi(it->path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        struct stat info {};
        // The lock is tried last, only on a descriptor already known to be this folder.
        if (fd > 2 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
    }
    return false;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tessarind::platform
