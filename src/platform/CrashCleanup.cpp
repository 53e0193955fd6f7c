#include "platform/CrashCleanup.h"

#include "platform/EndingSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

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

// The encryptor's rename back to its parked name, as renameWithoutReplacing() does it, with
// calls that are safe in a signal handler: where the disk has no RENAME_NOREPLACE, a hard
// link, and where it has no hard links either (exFAT through FUSE), an empty file that claims
// the name before a plain rename.
void renameBackWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ||
        (errno != EINVAL && errno != ENOSYS))
        return;
    if (::link(from, to) == 0) {
        ::unlink(from);
        return;
    }
    const int claim = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim < 0)
        return;
    ::close(claim);
    if (::rename(from, to) != 0)
        ::unlink(to);
}

extern "C" void cleanUpOnFatalSignal(int signal) {
    if (armed.exchange(false)) {
        for (std::size_t i = 0; i < plan.removeCount; ++i) {
            if (plan.remove[i][0] != '\0')
                ::unlink(plan.remove[i].data());
        }
        if (plan.renameFrom[0] != '\0')
            renameBackWithoutReplacing(plan.renameFrom.data(), plan.renameTo.data());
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
        // A fault or a limit is handled even where a handler was installed before, which
        // runs after ours.
        for (const int signal : signalsThatEndTheProcess()) {
            if (signal > 0 && signal < NSIG &&
                (leavesNoTimeToEnd(signal) || endsTheProcessUnhandled(signal)))
                ::sigaction(signal, &action, &previous[signal]);
        }
    }
    armed = true;
}

void disarmCrashCleanup() {
    armed = false;
}

} // namespace tessarind::platform
