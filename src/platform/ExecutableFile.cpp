#include "platform/ExecutableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessarind::platform {

ExecutableFile::ExecutableFile(const std::filesystem::path& file)
    // A path descriptor: enough to check the file and to start it, and it needs no read
    // permission on a program that may be execute-only.
    : fd_(::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) {}

bool ExecutableFile::isNamedBy(const std::filesystem::path& file) const {
    struct stat held {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::lstat(file.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

ExecutableFile::~ExecutableFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

ExecutableFile::ExecutableFile(ExecutableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ExecutableFile& ExecutableFile::operator=(ExecutableFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

} // namespace tessarind::platform
