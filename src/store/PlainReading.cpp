/*
 * Loads the whole store into a string and deciphers it there. File kind and trust are checked
 * before the store is opened, and each refusal returns with its outcome and detail filled in.
 * `outcome` starts as Failed, so a return that sets nothing reports a failed read.
 */
#include "store/PlainReading.h"

#include "platform/BlockInputFile.h"
#include "platform/FileOps.h"
#include "platform/SecretWipe.h"
#include "store/CipherKey.h"
#include "store/ParallelParts.h"
#include "store/StoreCipher.h"
#include "store/StoreFiles.h"

#include <span>

namespace tessarind::store {

PlainReading::~PlainReading() {
    platform::wipeString(text);
}

PlainReading readStorePlain(const std::filesystem::path& programFolder) {
    const StoreFiles files(programFolder);
    PlainReading reading;
    if (platform::kindOf(files.store) == platform::FileKind::Other) {
        reading.outcome = PlainReading::Outcome::UnsafeFile;
        reading.unsafeFile = files.store.filename();
        return reading;
    }
    if (auto untrusted = platform::untrustedFolder(files.folder)) {
        reading.outcome = PlainReading::Outcome::UntrustedFile;
        reading.untrustedFile = std::move(*untrusted);
        return reading;
    }
    if (auto untrusted = platform::untrustedFile(files.store)) {
        reading.outcome = PlainReading::Outcome::UntrustedFile;
        reading.untrustedFile = std::move(*untrusted);
        return reading;
    }
    const platform::BlockInputFile store(files.store);
    if (!store.isOpen()) {
        // A store that is not there yet holds no records.
        reading.outcome =
            store.isMissing() ? PlainReading::Outcome::Read : PlainReading::Outcome::Failed;
        return reading;
    }
    // Sized before the parts start: they write through `bytes`, which a later resize could leave
    // dangling.
    reading.text.resize(static_cast<std::size_t>(store.size()));
    auto* bytes = reinterpret_cast<unsigned char*>(reading.text.data());
    // The parts may run on several threads at once, each confined to its own range of the text.
    if (!forPartsInParallel(reading.text.size(), [&](std::size_t begin, std::size_t end) {
            const std::span<unsigned char> part(bytes + begin, end - begin);
            if (!store.readAt(begin, part))
                return false;
            // `begin` keeps the keystream in step with the file: a 1 MiB store is split in two,
            // and the second part starts at keystream byte 524288.
            applyStoreKeystreamAt(part, kCipherKey, begin);
            return true;
        }))
        return reading;
    reading.outcome = PlainReading::Outcome::Read;
    return reading;
}

} // namespace tessarind::store
