#include "platform/KeepAside.h"

#include "platform/FileCalls.h"
#include "platform/FileOps.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarind::platform {

namespace {

std::string timeStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Owner-only access for what now has the name, unless it is a link (or anything that is no
// file or folder): opened without following, changed through the descriptor.
void makeOwnerOnly(const std::filesystem::path& kept) {
    const int fd = filecalls::open(kept.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        if (S_ISREG(info.st_mode))
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        else if (S_ISDIR(info.st_mode))
            ::fchmod(fd, S_IRWXU);
    }
    ::close(fd);
}

// A copy of the plain file at `file` under the new name `kept` (owner-only, created only where
// nothing has that name): for a file that cannot be moved, so that what it held survives a
// commit over its name. False for a link, a folder or a failed read or write.
bool copyAside(const std::filesystem::path& file, const std::filesystem::path& kept) {
    const int from = filecalls::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (from < 0)
        return false;
    struct stat info {};
    bool copied = false;
    if (::fstat(from, &info) == 0 && S_ISREG(info.st_mode)) {
        const int to = createExclusivelyWhateverTheMode(kept);
        if (to >= 0) {
            ::fchmod(to, S_IRUSR | S_IWUSR);
            copied = true;
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                if (got == 0)
                    break;
                if (got < 0 ||
                    !writeAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) {
                    copied = false;
                    break;
                }
            }
            copied = copied && ::fsync(to) == 0;
            closeDescriptor(to);
            if (!copied)
                removeFile(kept);
        }
    }
    ::close(from);
    return copied;
}

} // namespace

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file,
                                               std::time_t when) {
    const std::string stem = file.filename().string() + ".unreadable-" + timeStamp(when);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::filesystem::path kept =
            file.parent_path() / (attempt == 1 ? stem : stem + "-" + std::to_string(attempt));
        if (renameWithoutReplacing(file, kept)) {
            makeOwnerOnly(kept);
            return kept;
        }
        if (!fileExists(kept)) {
            // The move failed for another reason (a folder the user may not rename in, say):
            // a plain file is copied instead, so that a commit over its name loses nothing.
            if (copyAside(file, kept))
                return kept;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace tessarind::platform
