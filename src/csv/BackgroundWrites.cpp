/*
 * Writes a file in order while its caller prepares the next piece. write queues a copy of each
 * piece, run takes them from the front on its own thread, and finish waits until the last one is
 * down. One mutex guards the queue and the flags, and one condition variable wakes both sides.
 * finish must come before destruction, which drops whatever still waits.
 */
#include "csv/BackgroundWrites.h"

#include "platform/PendingReplacement.h"

#include <span>
#include <system_error>
#include <utility>

namespace tessarind::csv {

namespace {

// Pieces waiting to be written, at most: enough that the maker never waits on a short stall
// of the disk, few enough to hold little memory.
constexpr std::size_t kMostWaiting = 4;

bool writeAt(platform::PendingReplacement& file, std::uint64_t offset, std::string_view piece) {
    return file.writeAt(offset,
                        {reinterpret_cast<const unsigned char*>(piece.data()), piece.size()});
}

} // namespace

BackgroundWrites::BackgroundWrites(platform::PendingReplacement& file) : file_(file) {
    try {
        thread_ = std::thread([this] { run(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        threaded_ = false;
    }
}

BackgroundWrites::~BackgroundWrites() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool BackgroundWrites::write(std::string_view piece) {
    if (!threaded_) {
        if (!failed_ && !writeAt(file_, offset_, piece))
            failed_ = true;
        offset_ += piece.size();
        return !failed_;
    }
    std::string copy(piece);
    std::unique_lock lock(mutex_);
    // With four pieces queued the caller sleeps here until the worker takes one. A failure must
    // wake it too, since the worker then empties the queue and no piece would be accepted.
    changed_.wait(lock, [this] { return failed_ || waiting_.size() < kMostWaiting; });
    if (failed_)
        return false;
    waiting_.push_back(std::move(copy));
    changed_.notify_all();
    return true;
}

bool BackgroundWrites::finish() {
    if (!threaded_)
        return !failed_;
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the last piece leaves it before it is written, and `writing_`
    // covers that gap.
    changed_.wait(lock, [this] { return failed_ || (waiting_.empty() && !writing_); });
    return !failed_;
}

void BackgroundWrites::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (ending_)
            return;
        std::string piece = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        // The write runs unlocked so that the caller can queue meanwhile. `offset_` needs no lock,
        // because with a thread running only this loop touches it.
        lock.unlock();
        const bool written = writeAt(file_, offset_, piece);
        offset_ += piece.size();
        lock.lock();
        writing_ = false;
        if (!written) {
            failed_ = true;
            waiting_.clear();
        }
        changed_.notify_all();
    }
}

} // namespace tessarind::csv
