// The encryptor: started by the main program after every change, with no arguments (any are
// ignored). It enciphers the working copy of its own folder into the store and ends; its exit
// status tells the main program whether the store now holds the change.
#include "encryptor/Encryptor.h"
#include "platform/FileOps.h"
#include "platform/ProgramFolder.h"

int main() {
    tessarind::platform::restrictNewFilesToOwner();
    return tessarind::encryptor::encipherWorkingCopy(tessarind::platform::runningProgramFolder())
               ? 0
               : 1;
}
