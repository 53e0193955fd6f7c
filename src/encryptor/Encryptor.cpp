#include "encryptor/Encryptor.h"

#include "platform/BlockInputFile.h"
#include "platform/FileOps.h"
#include "platform/PendingReplacement.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"
#include "store/StoreFiles.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace tessarind::encryptor {
namespace {

// The file goes through in blocks of this size: small enough to stay in the caches between
// the read, the cipher and the write, large enough to keep the system calls few.
constexpr std::uint64_t kBlockBytes = 128 * 1024;
// A thread of its own for every this many bytes, up to kMaxThreads: below that, starting a
// thread costs more than it saves.
constexpr std::uint64_t kBytesPerThread = 256 * 1024;
constexpr unsigned kMaxThreads = 4;

// Enciphers [begin, end) of the working copy into the same place of the pending store.
bool encipherRange(const platform::BlockInputFile& input, platform::PendingReplacement& output,
                   std::uint64_t begin, std::uint64_t end, unsigned char* block) {
    for (std::uint64_t offset = begin; offset < end; offset += kBlockBytes) {
        const std::span<unsigned char> bytes(block, std::min(kBlockBytes, end - offset));
        if (!input.readAt(offset, bytes))
            return false;
        store::applyStoreKeystreamAt(bytes, store::kCipherKey, offset);
        if (!output.writeAt(offset, bytes))
            return false;
    }
    return true;
}

// Splits the file into one contiguous range per thread, each a whole number of blocks.
bool encipherOnThreads(const platform::BlockInputFile& input,
                       platform::PendingReplacement& output) {
    const std::uint64_t size = input.size();
    const auto threads =
        static_cast<unsigned>(std::clamp<std::uint64_t>(size / kBytesPerThread, 1, kMaxThreads));
    const std::uint64_t blockCount = (size + kBlockBytes - 1) / kBlockBytes;
    const std::uint64_t share = (blockCount + threads - 1) / threads * kBlockBytes;

    // One buffer for all, taken here: memory allocated on a new thread would cost that thread
    // an arena of its own.
    const auto blocks = std::make_unique<unsigned char[]>(kBlockBytes * threads);
    std::atomic<bool> ok{true};
    std::vector<std::thread> helpers;
    const auto run = [&](unsigned part) {
        const std::uint64_t begin = share * part;
        const std::uint64_t end = std::min(size, begin + share);
        if (begin < end && !encipherRange(input, output, begin, end, &blocks[kBlockBytes * part]))
            ok = false;
    };
    try {
        for (unsigned part = 1; part < threads; ++part)
            helpers.emplace_back(run, part);
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
        for (auto part = static_cast<unsigned>(helpers.size()) + 1; part < threads; ++part)
            run(part);
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
    return ok;
}

} // namespace

Outcome encipherWorkingCopy(const std::filesystem::path& programFolder) {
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
    return pending.isOpen() && encipherOnThreads(input, pending) && pending.commit()
               ? Outcome::Enciphered
               : Outcome::Failed;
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
