#pragma once

namespace tessarind::platform {

// The widest integer vectors this processor and the kernel let a program use: 256 bits, or
// 512 bits with 64-bit lane multiplies. Read from what the C library found at start-up:
// asking the processor again would cost a trap into the hypervisor on a virtual machine, in
// a program that lives for a few milliseconds.
enum class VectorLanes { None, Bits256, Bits512 };
VectorLanes widestVectorLanes();

} // namespace tessarind::platform
