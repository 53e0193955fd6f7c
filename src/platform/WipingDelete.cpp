// The program's own operator new and delete: every block a delete gives back is wiped
// first, so that the texts of records and passwords that C++ containers held (a string that
// grew, a copy made on the way) do not stay readable in freed memory until it is reused.
// Blocks the toolkit allocates with malloc itself are not covered; the code that owns such a
// secret wipes it before letting it go.
#include "platform/SecretWipe.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

void* allocate(std::size_t size) {
    if (size == 0)
        size = 1;
    for (;;) {
        if (void* block = std::malloc(size))
            return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void release(void* block) noexcept {
    if (block == nullptr)
        return;
    tessarind::platform::wipeMemory(block, malloc_usable_size(block));
    std::free(block);
}

// Tells the code that wipes a text just before deleting it that the delete does so.
struct FreedBlocksWiped {
    FreedBlocksWiped() { tessarind::platform::noteFreedBlocksAreWiped(); }
} const freedBlocksWiped;

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
