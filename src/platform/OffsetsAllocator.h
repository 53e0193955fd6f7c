#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace tessarind::platform {

// An allocator for containers that hold only offsets, indexes, hashes of key names and
// pointers into a text, never a byte of the text itself: their blocks go back to malloc
// without the wipe that the program's operator delete gives every other block. For the large
// tables of one edit, whose wipe would cost as much as filling them.
template <typename T> struct OffsetsAllocator {
    using value_type = T;

    OffsetsAllocator() = default;
    template <typename U> OffsetsAllocator(const OffsetsAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (void* block = std::malloc(count * sizeof(T)))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }

    template <typename U> bool operator==(const OffsetsAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T> using OffsetsVector = std::vector<T, OffsetsAllocator<T>>;

} // namespace tessarind::platform
