/*
 * Sorts the catchable signals that end a process into three kinds. Two short tables name the
 * faults and limits and the failed writes; requestsToEnd is whatever the full list holds beyond
 * them, so a signal added only to that list becomes a request to end.
 */
#include "platform/EndingSignals.h"

#include <algorithm>
#include <csignal>
#include <iterator>

namespace tessarind::platform {
namespace {

constexpr int kNoTimeSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,   SIGABRT,
                                  SIGTRAP, SIGSYS, SIGXCPU, SIGSTKFLT};
constexpr int kFailedWriteSignals[] = {SIGPIPE, SIGXFSZ};

template <std::size_t N> bool isOneOf(const int (&signals)[N], int signal) {
    return std::find(std::begin(signals), std::end(signals), signal) != std::end(signals);
}

} // namespace

std::vector<int> signalsThatEndTheProcess() {
    std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                             SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE,
                             SIGALRM, SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                             SIGIO,   SIGSTKFLT, SIGPWR,  SIGSYS};
    // SIGRTMIN and SIGRTMAX are looked up at run time in glibc, so this range cannot stand in a
    // constant table.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

bool leavesNoTimeToEnd(int signal) {
    return isOneOf(kNoTimeSignals, signal);
}

bool onlyFailsAWrite(int signal) {
    return isOneOf(kFailedWriteSignals, signal);
}

std::vector<int> requestsToEnd() {
    std::vector<int> signals = signalsThatEndTheProcess();
    // SIGTERM is in neither table and stays; SIGSEGV and SIGPIPE are dropped.
    std::erase_if(signals,
                  [](int signal) { return leavesNoTimeToEnd(signal) || onlyFailsAWrite(signal); });
    return signals;
}

} // namespace tessarind::platform
