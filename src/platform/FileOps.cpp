#include "platform/FileOps.h"

#include "platform/FileCalls.h"
#include "platform/FileIdentity.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// An existing file is written in place; a missing one is created here, exclusively: a link
// planted in its place is never followed.
int openForWriting(const std::filesystem::path& file) {
    const int fd = filecalls::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return createExclusively(file);
}

// What link() says on a file system that has no hard links (FAT and exFAT say EPERM).
bool linksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Claims `to` with an empty file created exclusively, which fails where `to` exists, then
// renames `from` over it. A stop in between leaves that empty file beside `from`
// (isEmptyRegularFile() tells it from a file of ours).
bool renameOverPlaceholder(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (kindOf(from) != FileKind::Regular)
        return false;
    const int fd =
        filecalls::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    filecalls::fallbackStepDone(filecalls::FallbackStep::PlaceholderCreated);
    if (filecalls::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        filecalls::unlink(to.c_str());
        errno = error;
        return false;
    }
    filecalls::fallbackStepDone(filecalls::FallbackStep::Renamed);
    return true;
}

} // namespace

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (filecalls::renameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target too.
    if (filecalls::link(from.c_str(), to.c_str()) == 0)
        return filecalls::unlink(from.c_str()) == 0;
    if (!linksUnsupported(errno))
        return false;
    // Nor hard links (exFAT through FUSE): an exclusive create and a plain rename.
    filecalls::fallbackStepDone(filecalls::FallbackStep::Refused);
    return renameOverPlaceholder(from, to);
}

bool isEmptyRegularFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

bool areSameFile(const std::filesystem::path& first, const std::filesystem::path& second) {
    FileIdentity a;
    FileIdentity b;
    return identityOf(first, a) == IdentityLookup::Found &&
           identityOf(second, b) == IdentityLookup::Found && sameFile(a, b);
}

bool removeFile(const std::filesystem::path& file) {
    return filecalls::unlink(file.c_str()) == 0 || errno == ENOENT;
}

bool fileExists(const std::filesystem::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0;
}

FileKind kindOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

int createExclusivelyWhateverTheMode(const std::filesystem::path& file) {
    return filecalls::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           0600);
}

int createExclusively(const std::filesystem::path& file) {
    const int fd = createExclusivelyWhateverTheMode(file);
    if (fd < 0)
        return fd;
    // What the disk really gave, not what was asked for: FAT and NTFS show every file with
    // the mount's mode and owner, whatever the call said.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) == 0 && info.st_uid == ::geteuid())
        return fd;
    ::close(fd);
    filecalls::unlink(file.c_str());
    errno = kModesNotKept;
    return -1;
}

void closeDescriptor(int fd) {
    ::close(fd);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = filecalls::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool writeStandardOutput(std::string_view data) {
    // Not through the file calls that tests make fail: this is no file of the set.
    while (!data.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = filecalls::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void restrictNewFilesToOwner() {
    ::umask(077);
}

std::string readFileCreatingIfMissing(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    int fd = filecalls::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        // Created here, exclusively, then read like any other (empty) file.
        fd = createExclusively(file);
        if (fd >= 0) {
            ::close(fd);
            fd = filecalls::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
    }
    if (fd < 0) {
        error = lastError();
        return {};
    }
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
    } else {
        // The length is taken once, before reading; a file that shrinks meanwhile is an error.
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                error = got < 0 ? lastError() : std::make_error_code(std::errc::io_error);
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    if (::close(fd) != 0 && !error)
        error = lastError();
    return bytes;
}

void overwriteFromStart(const std::filesystem::path& file, std::string_view data,
                        std::error_code& error) {
    error.clear();
    const int fd = openForWriting(file);
    if (fd < 0) {
        error = lastError();
        return;
    }
    if (!writeAll(fd, data))
        error = errno != 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
    if (::close(fd) != 0 && !error)
        error = lastError();
}

} // namespace tessarind::platform
