#include "platform/PendingReplacement.h"

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tessarind::platform {

PendingReplacement::PendingReplacement(const std::filesystem::path& target)
    : target_(target), pending_(pendingReplacementPath(target)) {
    if (!removeFile(pending_))
        return;
    // Owner-only, or not at all: on a disk that ignores modes the store's new file is not made.
    fd_ = createExclusively(pending_);
}

PendingReplacement::PendingReplacement(const std::filesystem::path& target, UnusedName)
    : target_(target) {
    // The process id and a counter, tried until a name is free: a file that appears under a
    // name meanwhile only moves us on to the next.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string suffix = ".";
        suffix += std::to_string(::getpid());
        suffix += '.';
        suffix += std::to_string(++counter);
        suffix += ".tmp";
        pending_ = target;
        pending_ += suffix;
        fd_ = createExclusivelyWhateverTheMode(pending_);
        if (fd_ < 0 && errno != EEXIST)
            return;
    }
}

PendingReplacement::~PendingReplacement() {
    discard();
}

bool PendingReplacement::writeAt(std::uint64_t offset, std::span<const unsigned char> block) {
    while (!block.empty()) {
        const ssize_t written =
            ::pwrite(fd_, block.data(), block.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        block = block.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
    // Only a hint to start writing out what has come so far, so that the flush in commit()
    // waits for the last part alone; one every half megabyte keeps the calls few.
    if (offset >= writtenOutTo_ + kWriteOutBytes) {
        ::sync_file_range(fd_, static_cast<off_t>(writtenOutTo_),
                          static_cast<off_t>(offset - writtenOutTo_), SYNC_FILE_RANGE_WRITE);
        writtenOutTo_ = offset;
    }
    return true;
}

bool PendingReplacement::commit() {
    if (fd_ < 0)
        return false;
    const bool flushed = ::fsync(fd_) == 0;
    if (!identityOf(fd_, written_))
        written_ = {};
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || ::rename(pending_.c_str(), target_.c_str()) != 0) {
        ::unlink(pending_.c_str());
        return false;
    }
    replaced_ = true;
    return syncFolder(target_.parent_path());
}

void PendingReplacement::discard() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(pending_.c_str());
}

} // namespace tessarind::platform
