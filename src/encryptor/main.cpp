// The encryptor: started by the main program after every change, with no arguments (any are
// ignored). It enciphers the working copy of its own folder into the store and ends; its exit
// status tells the main program whether the store now holds the change (0 only then), and
// after a change its standard output names the store file it wrote.
#include "encryptor/Encryptor.h"
#include "platform/FailedWriteSignals.h"
#include "platform/FileOps.h"
#include "platform/ProcessHardening.h"
#include "platform/ProcessName.h"
#include "platform/ProgramFolder.h"
#include "store/CommittedFile.h"

int main() {
    // The working copy passes through this process in plain text.
    tessarind::platform::forbidCoreDumpsAndTracing();
    tessarind::platform::restrictNewFilesToOwner();
    // Started from the descriptor of the file the main program checked: the process list
    // shows it as the file it is, Varnox.exe.
    tessarind::platform::nameProcessAfterItsFile();
    // A store write cut short by `ulimit -f` fails and removes its unfinished file, leaving
    // the store as it was, rather than killing this process with the file behind.
    tessarind::platform::reportFailedWritesInsteadOfDying();
    const auto folder = tessarind::platform::runningProgramFolder();
    // Without its own folder there is no store to write: never guess another one.
    if (!folder)
        return tessarind::encryptor::exitStatusOf(tessarind::encryptor::Outcome::Failed);
    tessarind::platform::FileIdentity written;
    const auto outcome = tessarind::encryptor::encipherWorkingCopy(*folder, &written);
    // The store is in place whether or not anybody reads this.
    if (outcome == tessarind::encryptor::Outcome::Enciphered)
        tessarind::platform::writeStandardOutput(tessarind::store::committedFileLine(written));
    return tessarind::encryptor::exitStatusOf(outcome);
}
