#pragma once

namespace tessarind::platform {

// Whether this processor and the kernel let a program use 512-bit vectors with 64-bit lane
// multiplies. Read from what the C library found at start-up: asking the processor again
// would cost a trap into the hypervisor on a virtual machine, in a program that lives for a
// few milliseconds.
bool hasWideVectorLanes();

} // namespace tessarind::platform
