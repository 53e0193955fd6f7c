#include "platform/ProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace tessarind::platform {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), outputFd_(std::exchange(other.outputFd_, -1)),
      output_(std::move(other.output_)), succeeded_(other.succeeded_),
      exitStatus_(other.exitStatus_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        waitForSuccess();
        closeOutput();
        pid_ = std::exchange(other.pid_, -1);
        succeeded_ = other.succeeded_;
        exitStatus_ = other.exitStatus_;
        outputFd_ = std::exchange(other.outputFd_, -1);
        output_ = std::move(other.output_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    waitForSuccess();
    closeOutput();
}

void ChildProcess::detach() {
    pid_ = -1;
    closeOutput();
}

void ChildProcess::closeOutput() {
    if (outputFd_ >= 0)
        ::close(outputFd_);
    outputFd_ = -1;
}

void ChildProcess::readOutput() {
    // The child has ended: what it wrote is in the pipe, and nothing waits for more.
    output_.clear();
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(outputFd_, buffer, sizeof buffer);
        if (got > 0 && output_.size() < 4096) {
            output_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    closeOutput();
}

bool ChildProcess::waitForSuccess() {
    if (pid_ <= 0)
        return succeeded_.value_or(false);
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    reaped(result, status);
    return *succeeded_;
}

int ChildProcess::waitForExitStatus() {
    waitForSuccess();
    return exitStatus_;
}

void ChildProcess::reaped(pid_t result, int status) {
    pid_ = -1;
    if (outputFd_ >= 0)
        readOutput();
    exitStatus_ = result > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    succeeded_ = exitStatus_ == 0;
}

bool ChildProcess::hasEnded() {
    if (pid_ <= 0)
        return true;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == 0)
        return false;
    reaped(result, status);
    return true;
}

bool ChildProcess::endsWithin(std::chrono::milliseconds limit) {
    if (hasEnded())
        return true;
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;
    // A descriptor that becomes readable when the child ends: no polling delay.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (fd >= 0) {
        pollfd watch{fd, POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                giveUpAt - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) >= 0)
                break;
            if (errno != EINTR)
                break;
        }
        ::close(fd);
        return hasEnded();
    }
    while (!hasEnded()) {
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool ChildProcess::killAndWait(std::chrono::milliseconds limit) {
    if (pid_ <= 0)
        return succeeded_.value_or(false);
    ::kill(pid_, SIGKILL);
    if (endsWithin(limit))
        return *succeeded_;
    // A blocking wait here would last as long as the hung disk does.
    pid_ = -1;
    closeOutput();
    exitStatus_ = -1;
    succeeded_ = false;
    return false;
}

namespace {

// Runs the file at `executable` with argv[0] `shownAs`; with `readOutput` its standard output
// is a pipe whose read end the returned process holds.
ChildProcess spawn(const std::string& executable, const std::filesystem::path& shownAs,
                   const std::vector<std::string>& arguments, int inheritedFd,
                   bool readOutput = false) {
    std::string programPath = shownAs.string();
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    argv.reserve(storage.size() + 2);
    argv.push_back(programPath.data());
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return ChildProcess{};
    // A descriptor duplicated onto itself loses its close-on-exec flag in the child only.
    if (inheritedFd >= 0 &&
        ::posix_spawn_file_actions_adddup2(&actions, inheritedFd, inheritedFd) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return ChildProcess{};
    }
    // Both ends are closed on exec: the child gets the write end as its standard output only.
    int output[2] = {-1, -1};
    if (readOutput &&
        (::pipe2(output, O_CLOEXEC) != 0 ||
         ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO) != 0)) {
        for (const int fd : output)
            if (fd >= 0)
                ::close(fd);
        ::posix_spawn_file_actions_destroy(&actions);
        return ChildProcess{};
    }
    pid_t pid = 0;
    // posix_spawn stays fast however large the parent is, unlike fork.
    const int started =
        ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (readOutput) {
        ::close(output[1]);
        // Read once the child has ended, never waiting on it.
        ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    }
    if (started != 0) {
        if (readOutput)
            ::close(output[0]);
        return ChildProcess{};
    }
    return ChildProcess{pid, readOutput ? output[0] : -1};
}

} // namespace

ChildProcess startProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, int inheritedFd) {
    return spawn(program.string(), program, arguments, inheritedFd);
}

ChildProcess startProgram(const ExecutableFile& program, const std::filesystem::path& shownAs,
                          const std::vector<std::string>& arguments, int inheritedFd,
                          bool readOutput) {
    if (!program.isOpen())
        return ChildProcess{};
    // The child starts the file its copy of the descriptor holds; the kernel opens it before
    // it closes the child's close-on-exec descriptors, so the descriptor never reaches the
    // program.
    return spawn("/proc/self/fd/" + std::to_string(program.descriptor()), shownAs, arguments,
                 inheritedFd, readOutput);
}

} // namespace tessarind::platform
