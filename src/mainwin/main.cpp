#include "platform/FileOps.h"
#include "platform/ProgramFolder.h"
#include "store/Store.h"

int main() {
    tessarind::platform::restrictNewFilesToOwner();
    tessarind::store::Store store(tessarind::platform::runningProgramFolder());
    const auto outcome = store.open();
    if (outcome == tessarind::store::OpenOutcome::AlreadyRunning)
        return 1;
    const bool saved = store.close();
    return outcome == tessarind::store::OpenOutcome::Opened && saved ? 0 : 1;
}
