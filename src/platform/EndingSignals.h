#pragma once

#include <vector>

namespace tessarind::platform {

// Every signal that can be caught and whose default action ends the process: the ones a
// program must handle (or ignore) so that no plain text outlives it. SIGKILL and SIGSTOP
// cannot be caught; the real-time signals glibc keeps for itself are not ours to handle.
std::vector<int> signalsThatEndTheProcess();

} // namespace tessarind::platform
