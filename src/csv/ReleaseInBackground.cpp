#include "csv/ReleaseInBackground.h"

#include <exception>
#include <thread>
#include <utility>

namespace tessarind::csv {

namespace {

// Below this many writes, freeing them costs less than starting a thread.
constexpr std::size_t kBackgroundFrom = 4096;

} // namespace

void releaseInBackground(records::KeyWrites&& writes) noexcept {
    if (writes.size() < kBackgroundFrom) {
        records::KeyWrites().swap(writes);
        return;
    }
    try {
        // The thread owns the writes outright and touches nothing else, so it may outlive
        // whoever made them.
        std::thread([owned = std::move(writes)]() mutable {
            records::KeyWrites().swap(owned);
        }).detach();
    } catch (const std::exception&) {
        // No thread could be had (or the capture could not be made): the writes, wherever
        // they are now, are freed as the stack unwinds or with `writes` itself.
        records::KeyWrites().swap(writes);
    }
}

} // namespace tessarind::csv
