#include "platform/CrashCleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <stdio.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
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
struct sigaction previous[std::size(kFatalSignals)];
bool installed = false;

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
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signal)
            ::sigaction(signal, &previous[i], nullptr);
    }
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
        for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
            ::sigaction(kFatalSignals[i], &action, &previous[i]);
    }
    armed = true;
}

void disarmCrashCleanup() {
    armed = false;
}

} // namespace tessarind::platform
