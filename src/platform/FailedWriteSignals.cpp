/*
 * Installs an empty handler for the signals that onlyFailsAWrite picks out, so that the write
 * itself returns an error such as EPIPE or EFBIG.
 */
#include "platform/FailedWriteSignals.h"

#include "platform/EndingSignals.h"

#include <csignal>

namespace tessarind::platform {
namespace {

extern "C" void letTheWriteFail(int) {}

} // namespace

void reportFailedWritesInsteadOfDying() {
    struct sigaction action {};
    action.sa_handler = letTheWriteFail;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signalsThatEndTheProcess()) {
        if (onlyFailsAWrite(signal))
            ::sigaction(signal, &action, nullptr);
    }
}

} // namespace tessarind::platform
