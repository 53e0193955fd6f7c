#include "encryptor/Encryptor.h"

#include "platform/BlockInputFile.h"
#include "platform/FileOps.h"
#include "platform/FolderLock.h"
#include "platform/PendingReplacement.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"
#include "store/StoreFiles.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tessarind::encryptor {
namespace {

// A file below kThreadedFrom goes through in blocks of this size on this thread alone: small
// enough to stay in the caches between the read, the cipher and the write, large enough to
// keep the system calls few. Below that size, starting a thread costs more than it saves.
constexpr std::uint64_t kBlockBytes = 128 * 1024;
constexpr std::uint64_t kThreadedFrom = 4 * 1024 * 1024;
// A larger one goes in chunks of this size, enciphered by helper threads, one per this many
// bytes up to kMaxThreads.
constexpr std::uint64_t kChunkBytes = 256 * 1024;
constexpr std::uint64_t kBytesPerThread = 1024 * 1024;
constexpr unsigned kMaxThreads = 4;

bool encipherInBlocks(const platform::BlockInputFile& input, platform::PendingReplacement& output) {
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

// Helper threads read and encipher the chunks into one buffer taken here (memory taken on a
// new thread would cost it an arena of its own), each thread every n-th chunk; this thread
// alone writes, chunk after chunk as each is ready, so that no two writers contend for the
// file and the disk starts while the rest is still being enciphered.
bool encipherOnThreads(const platform::BlockInputFile& input,
                       platform::PendingReplacement& output) {
    const std::uint64_t size = input.size();
    const std::uint64_t chunks = (size + kChunkBytes - 1) / kChunkBytes;
    const auto threads =
        static_cast<unsigned>(std::clamp<std::uint64_t>(size / kBytesPerThread, 1, kMaxThreads));
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(size);
    enum : unsigned char { kPending, kReady, kFailed };
    const auto states = std::make_unique<std::atomic<unsigned char>[]>(chunks);
    const auto chunkAt = [&](std::uint64_t chunk) {
        const std::uint64_t begin = chunk * kChunkBytes;
        return std::span<unsigned char>(buffer.get() + begin, std::min(kChunkBytes, size - begin));
    };
    const auto encipher = [&](unsigned first) {
        for (std::uint64_t chunk = first; chunk < chunks; chunk += threads) {
            const std::span<unsigned char> bytes = chunkAt(chunk);
            const bool read = input.readAt(chunk * kChunkBytes, bytes);
            if (read)
                store::applyStoreKeystreamAt(bytes, store::kCipherKey, chunk * kChunkBytes);
            states[chunk].store(read ? kReady : kFailed, std::memory_order_release);
            states[chunk].notify_one();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    try {
        for (unsigned t = 0; t < threads; ++t)
            helpers.emplace_back(encipher, t);
    } catch (const std::system_error&) {
        // Fewer threads to be had: the chunks of the ones missing are done here, first.
        for (auto t = static_cast<unsigned>(helpers.size()); t < threads; ++t)
            encipher(t);
    }
    bool ok = true;
    for (std::uint64_t chunk = 0; chunk < chunks; ++chunk) {
        states[chunk].wait(kPending, std::memory_order_acquire);
        ok = ok && states[chunk].load(std::memory_order_acquire) == kReady &&
             output.writeAt(chunk * kChunkBytes, chunkAt(chunk));
    }
    for (std::thread& helper : helpers)
        helper.join();
    return ok;
}

bool encipherFile(const platform::BlockInputFile& input, platform::PendingReplacement& output) {
    return input.size() < kThreadedFrom ? encipherInBlocks(input, output)
                                        : encipherOnThreads(input, output);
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
