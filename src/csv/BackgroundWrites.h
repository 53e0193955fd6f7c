#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tessarind::platform {
class PendingReplacement;
}

namespace tessarind::csv {

// Writes pieces of a file, front to back, on a thread of its own, so that the kernel's copy of
// each piece runs while the caller makes the next one. A few pieces wait at most; a caller
// that runs ahead waits for one of them to be written.
class BackgroundWrites {
public:
    explicit BackgroundWrites(platform::PendingReplacement& file);
    // Waits for the thread; pieces not written by then are dropped.
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    // Takes `piece` to be written after the pieces before it; false once a write has failed.
    bool write(std::string_view piece);
    // Waits until every piece is written; false when any write failed.
    bool finish();

private:
    void run();

    platform::PendingReplacement& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool writing_ = false;
    bool failed_ = false;
    bool ending_ = false;
    std::uint64_t offset_ = 0;
    // Where no thread can be had, each piece is written at once by the caller.
    bool threaded_ = false;
    std::thread thread_;
};

} // namespace tessarind::csv
