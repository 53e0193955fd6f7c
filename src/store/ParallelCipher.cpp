#include "store/ParallelCipher.h"

#include "store/StoreCipher.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tessarind::store {
namespace {

// Below this much per thread, starting one costs more than it saves.
constexpr std::size_t kBytesPerThread = 512 * 1024;
constexpr std::size_t kMaxThreads = 4;

} // namespace

void applyStoreKeystreamInParallel(std::span<unsigned char> bytes, std::string_view passwordKey) {
    const std::size_t threads =
        std::clamp<std::size_t>(bytes.size() / kBytesPerThread, 1, kMaxThreads);
    const std::size_t share = (bytes.size() + threads - 1) / threads;
    const auto run = [&](std::size_t part) {
        const std::size_t begin = std::min(bytes.size(), share * part);
        const std::size_t end = std::min(bytes.size(), begin + share);
        applyStoreKeystreamAt(bytes.subspan(begin, end - begin), passwordKey, begin);
    };
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    try {
        for (; started < threads; ++started)
            helpers.emplace_back(run, started);
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
        for (std::size_t part = started; part < threads; ++part)
            run(part);
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace tessarind::store
