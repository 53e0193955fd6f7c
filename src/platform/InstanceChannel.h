#pragma once

#include <chrono>
#include <filesystem>

namespace tessarind::platform {

// A local channel between a running instance and a later start in the same program folder:
// one Unix socket in the user's runtime folder, named after the program folder, that only a
// process of the same user can use. It carries one fixed request (bring the window forward)
// and one fixed answer (done); nothing else is read or said.

// "<runtimeFolder>/tessarind-<16 hex digits of the program folder's hash>.socket".
std::filesystem::path instanceSocketPath(const std::filesystem::path& runtimeFolder,
                                         const std::filesystem::path& programFolder);

// The running instance's end.
class InstanceListener {
public:
    // Listens at `socketPath`. Listens nowhere when the socket's folder is not a folder of
    // this user's that nobody else can enter (mode 0700), or when another process already
    // answers there; a socket file that nobody answers at is left from an earlier run and is
    // replaced.
    explicit InstanceListener(std::filesystem::path socketPath);
    // Stops listening and removes the socket file, if it is still this listener's.
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    bool isListening() const { return fd_ >= 0; }
    // Non-blocking; readable when a later start waits to be accepted.
    int descriptor() const { return fd_; }

    // Accepts one waiting peer and reads its request (waiting a moment at most). True when
    // the peer runs as this user and asked to bring the window forward: it has then been
    // answered. Any other peer is hung up on.
    bool acceptRequestToShow();

private:
    std::filesystem::path path_;
    int fd_ = -1;
    ino_t inode_ = 0;
};

// The later start's end: asks the instance listening at `socketPath` to bring its window
// forward and waits up to `patience` for its answer. True only when an instance of this user
// answered that it did; false when nobody listens, the socket's folder or peer is not this
// user's, or no answer came.
bool askRunningInstanceToShow(const std::filesystem::path& socketPath,
                              std::chrono::milliseconds patience);

} // namespace tessarind::platform
