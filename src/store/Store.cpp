#include "store/Store.h"

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"

#include <system_error>

namespace tessarind::store {

Store::Store(const std::filesystem::path& programFolder) : files_(programFolder) {}

Store::~Store() {
    close();
}

OpenOutcome Store::open() {
    auto lock = std::make_unique<platform::FolderLock>(files_.folder);
    if (!lock->isHeld())
        return lock->isHeldElsewhere() ? OpenOutcome::AlreadyRunning : OpenOutcome::Failed;
    lock_ = std::move(lock);

    if (!platform::renameWithoutReplacing(files_.parkedEncryptor, files_.runningEncryptor))
        return OpenOutcome::Failed;
    // A fresh working copy: no bytes of a file left by an abnormal end survive behind it.
    if (!platform::removeFile(files_.workingCopy))
        return OpenOutcome::Failed;
    try {
        FEAD(files_.store, files_.workingCopy, kCipherKey);
    } catch (const std::system_error&) {
        return OpenOutcome::Failed;
    }
    deciphered_ = true;
    return OpenOutcome::Opened;
}

bool Store::commit() {
    if (!deciphered_)
        return false;
    waitForCommit();
    encryptorRun_ = platform::startProgram(files_.runningEncryptor);
    lastCommitOk_ = encryptorRun_.isRunning();
    return lastCommitOk_;
}

bool Store::waitForCommit() {
    if (encryptorRun_.isRunning())
        lastCommitOk_ = encryptorRun_.waitForSuccess();
    return lastCommitOk_;
}

bool Store::close() {
    if (!lock_)
        return true;
    bool saved = waitForCommit();
    // The working copy is complete only when the open deciphered it; a half-written one must
    // never be enciphered over the store.
    if (!saved && deciphered_ && commit())
        saved = waitForCommit();

    platform::removeFile(files_.workingCopy);
    platform::removeFile(platform::pendingReplacementPath(files_.workingCopy));
    platform::removeFile(platform::pendingReplacementPath(files_.store));
    if (!platform::renameWithoutReplacing(files_.runningEncryptor, files_.parkedEncryptor) &&
        platform::fileExists(files_.parkedEncryptor)) {
        // A new install (or rebuild) parked a fresh encryptor meanwhile: it takes precedence.
        platform::removeFile(files_.runningEncryptor);
    }
    lock_.reset();
    deciphered_ = false;
    return saved;
}

} // namespace tessarind::store
