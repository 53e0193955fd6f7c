#pragma once

#include "platform/ExecutableFile.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessarind::platform {

// A child process started by path with an argument vector; never through a shell.
class ChildProcess {
public:
    ChildProcess() = default;
    // `outputFd`: the read end of the child's standard output, which this then owns.
    explicit ChildProcess(int pid, int outputFd = -1) : pid_(pid), outputFd_(outputFd) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Reaps the child so that it never lingers as a zombie.
    ~ChildProcess();

    bool isRunning() const { return pid_ > 0; }
    int pid() const { return pid_; }

    // Waits for the child; true when it exited normally with status 0. A second call, or a
    // call on a process that never started, returns the first answer (false if none).
    bool waitForSuccess();
    // Waits for the child; its exit status, or -1 when it did not exit normally (or never
    // started).
    int waitForExitStatus();
    // True once the child has ended (it is reaped then); never waits.
    bool hasEnded();
    // Waits up to `limit` for the child to end; true when it has (it is reaped then).
    bool endsWithin(std::chrono::milliseconds limit);
    // Lets the child run on by itself: nothing waits for it any more.
    void detach();
    // What the child wrote to its standard output, once it has been reaped, when it was
    // started with its output read (a short report: what a pipe holds without waiting).
    const std::string& output() const { return output_; }
    // Ends the child at once (SIGKILL) and reaps it. True when it had exited with status 0
    // all the same before the signal landed. A child still there `limit` after the signal is
    // stuck inside the kernel (a flush to a disk that stopped answering): it dies as soon as
    // that call returns, running none of its own code before, so it is let go unreaped and
    // counts as failed; nothing waits for it any more.
    static constexpr std::chrono::milliseconds kDeathPatience{1000};
    bool killAndWait(std::chrono::milliseconds limit = kDeathPatience);

private:
    int pid_ = -1;
    void reaped(pid_t result, int status);
    void readOutput();
    void closeOutput();

    // The read end of the child's standard output, while it is being read.
    int outputFd_ = -1;
    std::string output_;

    std::optional<bool> succeeded_;
    int exitStatus_ = -1;
};

// Starts `program` with `arguments` (argv[0] is the program's path) and returns at once.
// The returned process is not running when the start failed. No descriptor of ours reaches
// the child but `inheritedFd`, when one is given (it keeps its number there).
ChildProcess startProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments = {}, int inheritedFd = -1);
// The same for a program file held open: that file runs, whatever `shownAs` (its argv[0])
// names by now. With `readOutput` its standard output goes to ChildProcess::output() instead
// of ours.
ChildProcess startProgram(const ExecutableFile& program, const std::filesystem::path& shownAs,
                          const std::vector<std::string>& arguments = {}, int inheritedFd = -1,
                          bool readOutput = false);

} // namespace tessarind::platform
