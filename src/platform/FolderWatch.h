#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessarind::platform {

// Hears the kernel tell of files in one folder being created, written, replaced, renamed or
// removed (inotify on the folder, not on a file: a file replaced by a rename is a new file).
// Not following a link, and one descriptor for a socket notifier to wait on.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the kernel gave no watch (too many watches, say): nothing is heard then.
    bool isWatching() const { return fd_ >= 0; }
    // Readable while events wait; -1 without a watch.
    int descriptor() const { return fd_; }
    // Takes every waiting event; the names they concerned, each once, in the order heard. An
    // empty name: the kernel dropped events, so any file may have changed.
    std::vector<std::string> takeChangedNames();

private:
    int fd_ = -1;
};

} // namespace tessarind::platform
