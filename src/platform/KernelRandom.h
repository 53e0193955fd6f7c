#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <sys/types.h>

namespace tessarind::platform {

// Random bytes from the kernel's random source (getrandom(2)), for secrets such as generated
// passwords. Unlike the store's pseudo-random generator these bytes are unpredictable.
class KernelRandom {
public:
    // One call of getrandom(2): fills at most `size` bytes at `buffer` and returns how many
    // it filled, or -1 with errno set.
    using Call = std::function<ssize_t(void* buffer, std::size_t size)>;

    // Reads from the kernel itself.
    KernelRandom();
    // Reads through `call` instead (a test's script of short reads and interruptions).
    explicit KernelRandom(Call call);

    // Fills every byte of `buffer`. A read cut short by a signal or by the kernel's per-call
    // limit goes on where it stopped; any other failure throws std::system_error, so that a
    // caller never takes a partly filled buffer for random bytes.
    void fill(std::span<std::byte> buffer) const;

private:
    Call call_;
};

} // namespace tessarind::platform
