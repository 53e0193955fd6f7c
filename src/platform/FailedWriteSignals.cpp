#include "platform/FailedWriteSignals.h"

#include <csignal>
#include <initializer_list>

namespace tessarind::platform {
namespace {

extern "C" void letTheWriteFail(int) {}

} // namespace

void reportFailedWritesInsteadOfDying() {
    struct sigaction action {};
    action.sa_handler = letTheWriteFail;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGPIPE, SIGXFSZ})
        ::sigaction(signal, &action, nullptr);
}

} // namespace tessarind::platform
