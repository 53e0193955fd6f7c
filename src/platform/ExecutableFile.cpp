#include "platform/ExecutableFile.h"

#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tessarind::platform {

ExecutableFile::ExecutableFile(const std::filesystem::path& file)
    // A path descriptor: enough to check the file and to start it, and it needs no read
    // permission on a program that may be execute-only.
    : fd_(::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) {}

bool ExecutableFile::isNamedBy(const std::filesystem::path& file) const {
    FileIdentity held;
    FileIdentity named;
    return fd_ >= 0 && identityOf(fd_, held) && identityOf(file, named) == IdentityLookup::Found &&
           sameFile(held, named);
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
