#include "platform/CrashCleanup.h"

#include "platform/EndingSignals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <stdio.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

// The faults, and the limits after which the kernel leaves no time for an orderly end
// (SIGKILL follows SIGXCPU): handled even where a handler was installed before, which runs
// after ours.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,   SIGABRT,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGSTKFLT};
constexpr std::size_t kMaxFiles = 6;

// Paths are copied into fixed buffers when armed: the handler must not allocate.
struct Plan {
    std::array<std::array<char, PATH_MAX>, kMaxFiles> remove{};
    std::size_t removeCount = 0;
    std::array<char, PATH_MAX> renameFrom{};
    std::array<char, PATH_MAX> renameTo{};
};

Plan plan;
std::atomic<bool> armed{false};
struct sigaction previous[NSIG];
bool installed = false;

bool isFatal(int signal) {
    return std::find(std::begin(kFatalSignals), std::end(kFatalSignals), signal) !=
           std::end(kFatalSignals);
}

// Every other signal that would end the process, where nothing handles or ignores it: a
// program that routes none (a tool without an event loop) still leaves no plain text.
bool endsTheProcessUnhandled(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
           (current.sa_flags & SA_SIGINFO) == 0;
}

void copyPath(std::array<char, PATH_MAX>& into, const std::filesystem::path& path) {
    const std::string& text = path.native();
    const std::size_t length = text.size() < PATH_MAX - 1 ? text.size() : 0;
    std::memcpy(into.data(), text.data(), length);
    into[length] = '\0';
}

extern "C" void cleanUpOnFatalSignal(int signal) {
    if (armed.exchange(false)) {
        for (std::size_t i = 0; i < plan.removeCount; ++i) {
            if (plan.remove[i][0] != '\0')
                ::unlink(plan.remove[i].data());
        }
        if (plan.renameFrom[0] != '\0')
            ::renameat2(AT_FDCWD, plan.renameFrom.data(), AT_FDCWD, plan.renameTo.data(),
                        RENAME_NOREPLACE);
    }
    ::sigaction(signal, &previous[signal], nullptr);
    // Delivered once this handler returns, to the handler or default action from before.
    ::raise(signal);
}

} // namespace

void armCrashCleanup(const std::vector<std::filesystem::path>& toRemove,
                     const std::filesystem::path& renameFrom,
                     const std::filesystem::path& renameTo) {
    armed = false;
    plan.removeCount = 0;
    for (const std::filesystem::path& file : toRemove) {
        if (plan.removeCount < kMaxFiles)
            copyPath(plan.remove[plan.removeCount++], file);
    }
    copyPath(plan.renameFrom, renameFrom);
    copyPath(plan.renameTo, renameTo);
    if (!installed) {
        installed = true;
        struct sigaction action {};
        action.sa_handler = cleanUpOnFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (const int signal : signalsThatEndTheProcess()) {
            if (signal > 0 && signal < NSIG && (isFatal(signal) || endsTheProcessUnhandled(signal)))
                ::sigaction(signal, &action, &previous[signal]);
        }
    }
    armed = true;
}

void disarmCrashCleanup() {
    armed = false;
}

} // namespace tessarind::platform
