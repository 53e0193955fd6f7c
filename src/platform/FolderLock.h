#pragma once

#include <chrono>
#include <filesystem>

namespace tessarind::platform {

// An exclusive lock on a folder, held by this process until the object is destroyed. The
// kernel drops it when the process dies, so an abnormal end never leaves a stale lock, and
// taking it creates no file. Children do not inherit it, but for the one a caller hands
// descriptor() to (startProgram): the lock is then held until both have ended.
class FolderLock {
public:
    // Tries for up to `patience` while somebody else holds the folder (a program that ended
    // a moment ago may leave a child still finishing its work).
    explicit FolderLock(const std::filesystem::path& folder,
                        std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another process (or another FolderLock) holds the folder, or when the
    // folder could not be opened at all.
    bool isHeld() const { return fd_ >= 0; }
    // True only when the lock failed because somebody else holds it.
    bool isHeldElsewhere() const { return heldElsewhere_; }
    int descriptor() const { return fd_; }

    // For a child started with a lock's descriptor(): true when this process holds the lock
    // of `folder` through a descriptor it inherited.
    static bool isInheritedFor(const std::filesystem::path& folder);

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

} // namespace tessarind::platform
