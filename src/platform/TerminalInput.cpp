/*
 * Asks for a line on the controlling terminal without showing what is typed, and also reads plain
 * lines from standard input. The prompt's path saves the terminal's state, installs signal
 * handlers, turns echo off, reads, and then undoes these steps. The saved state and descriptor are
 * file-wide because the signal handler needs them, so only one hidden prompt may run at a time.
 */
#include "platform/TerminalInput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tessarind::platform {

namespace {

// The terminal whose echo is off, and how it was before, for the signal handler.
volatile sig_atomic_t echoOffFd = -1;
struct termios echoingState {};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

extern "C" void restoreEchoAndEnd(int signal) {
    if (echoOffFd >= 0)
        ::tcsetattr(echoOffFd, TCSAFLUSH, &echoingState);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A write may take only part of the text or be interrupted, so the rest is sent until none is
// left.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One line from `fd` byte by byte; nothing at the end before any byte or on an error.
std::optional<std::string> readLine(int fd) {
    std::string line;
    // Room for any password typed, so that no copy is left behind by a growing buffer.
    line.reserve(1024);
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    // An empty line gives an empty string, while input that ends before any byte gives nothing.
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<std::string> askTerminalHidden(std::string_view prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct termios state {};
    if (::tcgetattr(fd, &state) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Filled in before the handlers are installed, since they restore the terminal from it.
    echoingState = state;
    struct sigaction restore {};
    restore.sa_handler = restoreEchoAndEnd;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[std::size(kEndingSignals)] = {};
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &restore, &previous[i]);
    struct termios hidden = state;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The Enter key still moves the cursor to a new line, though the typed characters stay hidden.
    hidden.c_lflag |= ECHONL;
    // Set before echo goes off, so a signal arriving in between still finds the terminal to
    // restore.
    echoOffFd = fd;
    std::optional<std::string> line;
    if (writeAll(fd, prompt) && ::tcsetattr(fd, TCSAFLUSH, &hidden) == 0)
        line = readLine(fd);
    ::tcsetattr(fd, TCSAFLUSH, &state);
    // Cleared before the descriptor is closed, so the handler cannot act on a number that no
    // longer belongs to the terminal.
    echoOffFd = -1;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    ::close(fd);
    return line;
}

bool standardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<std::string> readStandardInputLine() {
    return readLine(STDIN_FILENO);
}

} // namespace tessarind::platform
