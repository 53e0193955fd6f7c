#pragma once

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <sys/types.h>

namespace tessarind::testing {

// A disk that stopped answering, as a hung drive or a lost network share: a file system
// served by the test itself (FUSE) that takes every request and answers none. A process that
// touches it waits inside the kernel; once the request has been taken, not even SIGKILL ends
// it until the disk goes away (the destructor), when the request fails and the process dies.
// Mounting needs root (or a user namespace); where it is refused, isMounted() is false and
// the caller skips.
class UnansweredDisk {
public:
    UnansweredDisk();
    ~UnansweredDisk();
    UnansweredDisk(const UnansweredDisk&) = delete;
    UnansweredDisk& operator=(const UnansweredDisk&) = delete;

    bool isMounted() const { return fuse_ >= 0; }
    std::filesystem::path path() const { return dir_.path().toStdString(); }

    // Takes the next request, and so holds whoever made it; the process that made it, or -1
    // when none came within `limit`.
    pid_t holdNextRequest(std::chrono::milliseconds limit);

private:
    QTemporaryDir dir_;
    int fuse_ = -1;
};

// The state letter of a process, as the kernel shows it ('D': waiting in the kernel, where
// no signal reaches it; 'Z': ended, not yet reaped), or 0 when there is no such process.
char processState(pid_t pid);

} // namespace tessarind::testing
