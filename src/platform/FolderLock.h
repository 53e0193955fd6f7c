#pragma once

#include <filesystem>

namespace tessarind::platform {

// An exclusive lock on a folder, held by this process until the object is destroyed. The
// kernel drops it when the process dies, so an abnormal end never leaves a stale lock, and
// taking it creates no file. Children do not inherit it.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // False when another process (or another FolderLock) holds the folder, or when the
    // folder could not be opened at all.
    bool isHeld() const { return fd_ >= 0; }
    // True only when the lock failed because somebody else holds it.
    bool isHeldElsewhere() const { return heldElsewhere_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

} // namespace tessarind::platform
