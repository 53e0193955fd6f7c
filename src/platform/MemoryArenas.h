#pragma once

namespace tessarind::platform {

// Keeps every thread of this process on the one memory arena of the main thread. A short-lived
// program with helper threads would otherwise have the allocator map (and unmap again) a
// large arena for each thread that allocates anything at all.
void useOneMemoryArena();

} // namespace tessarind::platform
