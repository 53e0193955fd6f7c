#pragma once

#include <cstddef>

namespace tessarind::platform {

// The cores this process may run on: those of its CPU affinity (a taskset, a container's
// cpuset), which may be fewer than the machine has; at least 1.
std::size_t usableCores();

} // namespace tessarind::platform
