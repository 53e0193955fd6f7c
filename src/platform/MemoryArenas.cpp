/*
 * Caps malloc at one arena where the C library defines that option.
 */
#include "platform/MemoryArenas.h"

#include <malloc.h>

namespace tessarind::platform {

void useOneMemoryArena() {
#ifdef M_ARENA_MAX
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace tessarind::platform
