#include "store/ParallelParts.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tessarind::store {
namespace {

// Below this much per thread, starting one costs more than it saves.
constexpr std::size_t kBytesPerThread = 512 * 1024;
constexpr std::size_t kMaxThreads = 4;

} // namespace

bool forPartsInParallel(std::size_t size,
                        const std::function<bool(std::size_t, std::size_t)>& part) {
    const std::size_t threads = std::clamp<std::size_t>(size / kBytesPerThread, 1, kMaxThreads);
    const std::size_t share = (size + threads - 1) / threads;
    std::atomic<bool> ok{true};
    const auto run = [&](std::size_t number) {
        const std::size_t begin = std::min(size, share * number);
        const std::size_t end = std::min(size, begin + share);
        if (!part(begin, end))
            ok = false;
    };
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    try {
        for (; started < threads; ++started)
            helpers.emplace_back(run, started);
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
        for (std::size_t number = started; number < threads; ++number)
            run(number);
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    return ok;
}

} // namespace tessarind::store
