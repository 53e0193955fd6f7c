#include "platform/ProcessorFeatures.h"

#if defined(__x86_64__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header's inline functions return C's _Bool, which only some C++ compilers take.
#ifndef _Bool
#define _Bool bool
#define TESSARIND_BOOL_FOR_X86_HEADER 1
#endif
#include <sys/platform/x86.h>
#ifdef TESSARIND_BOOL_FOR_X86_HEADER
#undef _Bool
#endif
#define TESSARIND_X86_FEATURES 1
#endif
#endif

namespace tessarind::platform {

VectorLanes widestVectorLanes() {
#ifdef TESSARIND_X86_FEATURES
    // Active: the processor has them and the kernel saves their registers.
    if (CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ))
        return VectorLanes::Bits512;
    if (CPU_FEATURE_ACTIVE(AVX2))
        return VectorLanes::Bits256;
#endif
    return VectorLanes::None;
}

} // namespace tessarind::platform
