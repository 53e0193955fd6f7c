#include "encryptor/Encryptor.h"

#include "platform/BlockInputFile.h"
#include "platform/FileOps.h"
#include "platform/FolderLock.h"
#include "platform/PendingReplacement.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"
#include "store/StoreFiles.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace tessarind::encryptor {
namespace {

// The file goes through one block at a time, read, enciphered and written by this thread
// alone, the disk starting on each part as soon as it is written (PendingReplacement): one
// block reused throughout stays in the caches between the read, the cipher and the write,
// and is faulted in once. Helper threads would cost more to start than the cipher takes
// (gigabytes a second), and two writers of one file wait on each other.
constexpr std::uint64_t kBlockBytes = 128 * 1024;

bool encipherFile(const platform::BlockInputFile& input, platform::PendingReplacement& output) {
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes);
    for (std::uint64_t offset = 0; offset < input.size(); offset += kBlockBytes) {
        const std::span<unsigned char> bytes(block.get(),
                                             std::min(kBlockBytes, input.size() - offset));
        if (!input.readAt(offset, bytes))
            return false;
        store::applyStoreKeystreamAt(bytes, store::kCipherKey, offset);
        if (!output.writeAt(offset, bytes))
            return false;
    }
    return true;
}

} // namespace

Outcome encipherWorkingCopy(const std::filesystem::path& programFolder,
                            platform::FileIdentity* written) {
    // The main program hands its folder lock down to the runs it starts; a run started by
    // hand takes the lock itself, and while the main program has the folder it stays out:
    // the working copy may be half written then.
    std::optional<platform::FolderLock> ownLock;
    if (!platform::FolderLock::isInheritedFor(programFolder)) {
        ownLock.emplace(programFolder);
        if (!ownLock->isHeld())
            return Outcome::Failed;
    }
    const store::StoreFiles files(programFolder);
    // A store that is a link or not a regular file is never replaced: the rename would put a
    // plain file in the place of a link into (say) a synced folder.
    const platform::FileKind storeKind = platform::kindOf(files.store);
    if (storeKind == platform::FileKind::Other)
        return Outcome::Failed;
    // Opened once: the main program replaces the working copy by a rename, so this is one
    // whole version of it, whatever happens to the name meanwhile.
    const platform::BlockInputFile input(files.workingCopy);
    if (!input.isOpen() && !input.isMissing())
        return Outcome::Failed; // a link, or a file that cannot be read
    if (!input.isOpen() || input.size() == 0) {
        // Nothing to encipher: never replace a store with less than a working copy (an
        // empty store is created only where none exists).
        if (storeKind == platform::FileKind::Missing) {
            const int fd = platform::createExclusively(files.store);
            if (fd < 0)
                return Outcome::Failed;
            platform::closeDescriptor(fd);
        }
        return Outcome::NothingToEncipher;
    }

    // Created exclusively: a link planted under the temporary name never receives the store.
    platform::PendingReplacement pending(files.store);
    if (!pending.isOpen() || !encipherFile(input, pending) || !pending.commit())
        return Outcome::Failed;
    if (written)
        *written = pending.written();
    return Outcome::Enciphered;
}

int exitStatusOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Enciphered:
        return 0;
    case Outcome::Failed:
        return 1;
    case Outcome::NothingToEncipher:
        return 2;
    }
    return 1;
}

} // namespace tessarind::encryptor
