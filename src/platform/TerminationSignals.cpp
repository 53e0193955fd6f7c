/*
 * Turns requests to end the program into bytes in a non-blocking pipe: the signal handler writes
 * to the end kept in writeEnd, and the caller watches the returned end and empties it with one of
 * the two readers.
 */
#include "platform/TerminationSignals.h"

#include "platform/EndingSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessarind::platform {
namespace {

int writeEnd = -1;

extern "C" void forwardSignal(int) {
    // The interrupted code may be about to check errno, which write can change.
    const int savedErrno = errno;
    const char byte = 1;
    // Nothing to do when the pipe is full: a request is already waiting.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

int routeTerminationSignalsToDescriptor() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    // Set before any handler is installed, because the handler writes to it.
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : requestsToEnd())
        ::sigaction(signal, &action, nullptr);
    return ends[0];
}

void drainTerminationDescriptor(int fd) {
    char bytes[16];
    // On an empty pipe read returns -1 instead of blocking, which ends the loop.
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

bool takeTerminationRequests(int fd) {
    char bytes[16];
    bool any = false;
    while (::read(fd, bytes, sizeof bytes) > 0)
        any = true;
    return any;
}

} // namespace tessarind::platform
