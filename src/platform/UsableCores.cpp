/*
 * Counts the cores in the calling thread's affinity mask.
 */
#include "platform/UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace tessarind::platform {

std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    // Reached when, say, the kernel's mask outgrows cpu_set_t; hardware_concurrency may return 0.
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace tessarind::platform
