// Opens the store of the folder given as its first argument, changes the working copy, and
// leaves the process the way its second argument names, without closing the store itself:
// "exit", "quick_exit", "terminate", "abort", "segv", "signal N" (signal number N, which
// nothing in this program handles), or "kill" (SIGKILL: no code runs) after a commit that is
// still running. Prints nothing.
#include "platform/AtomicFile.h"
#include "store/Store.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

[[noreturn]] void leave(std::string_view how) {
    if (how == "exit")
        std::exit(1); // as a library does when the display connection breaks
    if (how == "quick_exit")
        std::quick_exit(1);
    if (how == "terminate")
        throw std::runtime_error("uncaught");
    if (how == "abort")
        std::abort();
    if (how == "segv")
        std::raise(SIGSEGV);
    if (how.starts_with("signal "))
        std::raise(std::atoi(how.substr(7).data()));
    std::raise(SIGKILL);
    std::_Exit(3);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 2;
    // Lives on the heap and is never destroyed: only the way out may close it.
    auto* store = new tessarind::store::Store(argv[1]);
    if (store->open() != tessarind::store::OpenOutcome::Opened)
        return 2;
    tessarind::platform::replaceFileContents(store->workingCopyPath(), "[General]\nUName=Probe\n",
                                             tessarind::platform::Durability::AtomicOnly);
    if (std::string_view(argv[2]) == "kill")
        store->commit();
    else if (!store->commit() || !store->waitForCommit())
        return 2;
    leave(argv[2]);
}
