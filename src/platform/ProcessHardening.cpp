/*
 * Changes two settings of the calling process and reports them as one result.
 */
#include "platform/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tessarind::platform {

bool forbidCoreDumpsAndTracing() {
    // The hard limit is zero too, so an unprivileged process cannot raise it again.
    const rlimit noCore{0, 0};
    const bool coreOff = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    const bool dumpOff = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return coreOff && dumpOff;
}

} // namespace tessarind::platform
