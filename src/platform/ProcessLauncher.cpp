#include "platform/ProcessLauncher.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace tessarind::platform {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), succeeded_(other.succeeded_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        waitForSuccess();
        pid_ = std::exchange(other.pid_, -1);
        succeeded_ = other.succeeded_;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    waitForSuccess();
}

bool ChildProcess::waitForSuccess() {
    if (pid_ <= 0)
        return succeeded_.value_or(false);
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    pid_ = -1;
    succeeded_ = result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return *succeeded_;
}

bool ChildProcess::hasEnded() {
    if (pid_ <= 0)
        return true;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == 0)
        return false;
    pid_ = -1;
    succeeded_ = result > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return true;
}

ChildProcess startProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments) {
    std::string programPath = program.string();
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    argv.reserve(storage.size() + 2);
    argv.push_back(programPath.data());
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn stays fast however large the parent is, unlike fork.
    if (::posix_spawn(&pid, programPath.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return ChildProcess{};
    return ChildProcess{pid};
}

} // namespace tessarind::platform
