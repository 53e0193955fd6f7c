#pragma once

#include <vector>

namespace tessarind::platform {

// Every signal that can be caught and whose default action ends the process: the ones a
// program must handle (or ignore) so that no plain text outlives it. SIGKILL and SIGSTOP
// cannot be caught; the real-time signals glibc keeps for itself are not ours to handle.
// Each is one of three kinds, told apart below; the rest are requests to end.
std::vector<int> signalsThatEndTheProcess();

// The faults, and the limits after which the kernel leaves no time for an orderly end
// (SIGKILL follows SIGXCPU): only the clean-up runs, at once.
bool leavesNoTimeToEnd(int signal);
// A write to a pipe nobody reads (SIGPIPE) or past the file size limit (SIGXFSZ): only that
// write fails, and the program runs on.
bool onlyFailsAWrite(int signal);
// Those that only ever come from somebody who wants the program gone (a terminal, the
// session at logout, kill, a power daemon): the program ends the normal way.
std::vector<int> requestsToEnd();

} // namespace tessarind::platform
