#include "platform/KernelRandom.h"

#include <cerrno>
#include <sys/random.h>
#include <system_error>
#include <utility>

namespace tessarind::platform {

KernelRandom::KernelRandom()
    : call_([](void* buffer, std::size_t size) { return ::getrandom(buffer, size, 0); }) {}

KernelRandom::KernelRandom(Call call) : call_(std::move(call)) {}

void KernelRandom::fill(std::span<std::byte> buffer) const {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = call_(buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::system_error(errno, std::generic_category(), "getrandom");
        // The kernel never answers a non-empty request with nothing; taking that as a
        // failure keeps a broken source from spinning here for ever.
        if (got == 0)
            throw std::system_error(EIO, std::generic_category(), "getrandom");
        filled += static_cast<std::size_t>(got);
    }
}

} // namespace tessarind::platform
