// Opens the store of the folder given as its first argument on a file system that has neither
// RENAME_NOREPLACE nor hard links, and kills itself (SIGKILL: no code of ours runs) right
// after the step of the fallback rename that its third argument names (0 refused, 1
// placeholder created, 2 renamed), in the rename that its second argument names: "open"
// (the encryptor woken) or "close" (parked again, after a commit). Prints nothing.
#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"
#include "store/Store.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using tessarind::platform::filecalls::FallbackStep;

bool armed = false;
FallbackStep stopAfter = FallbackStep::Refused;

void stopHere(FallbackStep step) {
    if (armed && step == stopAfter)
        std::raise(SIGKILL);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4)
        return 2;
    const std::string_view rename = argv[2];
    stopAfter = static_cast<FallbackStep>(std::stoi(argv[3]));
    const tessarind::platform::filecalls::ScopedRenameWithoutNoReplace withoutNoReplace(stopHere);
    armed = rename == "open";
    // Lives on the heap and is never destroyed: only the stop may end it.
    auto* store = new tessarind::store::Store(argv[1]);
    if (store->open() != tessarind::store::OpenOutcome::Opened)
        return 3;
    tessarind::platform::replaceFileContents(store->workingCopyPath(), "[General]\nUName=Probe\n",
                                             tessarind::platform::Durability::AtomicOnly);
    if (!store->commit() || !store->waitForCommit())
        return 4;
    armed = true;
    store->close();
    return 5;
}
