/*
 * Holds one regular file open and serves positioned reads from it. The constructor records size
 * and identity once; readAt then uses pread, which moves no shared file position, so threads can
 * read side by side. A caller that needs bytes of a single version asks isUnchangedSinceOpen after
 * its last read.
 */
#include "platform/BlockInputFile.h"

#include "platform/FileCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarind::platform {

BlockInputFile::BlockInputFile(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO planted under the name must not hang the reader.
    const int fd = filecalls::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // A symbolic link fails with ELOOP under O_NOFOLLOW, so it counts as unopenable, not as
        // missing.
        missing_ = errno == ENOENT;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    identityOf(fd, identity_);
}

BlockInputFile::~BlockInputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool BlockInputFile::isUnchangedSinceOpen() const {
    FileIdentity now;
    return fd_ >= 0 && identityOf(fd_, now) && now == identity_;
}

bool BlockInputFile::readAt(std::uint64_t offset, std::span<unsigned char> block) const {
    while (!block.empty()) {
        const ssize_t got = ::pread(fd_, block.data(), block.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        // A short read is continued: 60 of 100 bytes at offset 40 leaves 40 to read at 100.
        block = block.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace tessarind::platform
