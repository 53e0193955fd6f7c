#include "platform/LargeText.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

// Below this the allocator may hand out memory it has touched already, and the faults that
// remain cost little.
constexpr std::size_t kLargeText = std::size_t{4} << 20;

} // namespace

void resizeForOverwrite(std::string& text, std::size_t size) {
    if (size >= kLargeText) {
        text.reserve(size);
        // Only whole pages inside the text's memory. A kernel without this call leaves the
        // faults to the first writes, as before.
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(text.data());
        const std::uintptr_t first = (start + page - 1) & ~(page - 1);
        const std::uintptr_t end = (start + size) & ~(page - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
    text.resize(size);
}

} // namespace tessarind::platform
