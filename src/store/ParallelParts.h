#pragma once

#include <cstddef>
#include <functional>

namespace tessarind::store {

// Runs `part` over [0, size) split into a few contiguous ranges, each on a thread of its own
// where the size makes that gain; every call gets its range's begin and end. True when every
// part returned true.
bool forPartsInParallel(std::size_t size,
                        const std::function<bool(std::size_t, std::size_t)>& part);

} // namespace tessarind::store
