#include "encryptor/Encryptor.h"

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"
#include "store/StoreFiles.h"

#include <system_error>

namespace tessarind::encryptor {

bool encipherWorkingCopy(const std::filesystem::path& programFolder) {
    const store::StoreFiles files(programFolder);
    std::error_code error;
    const auto size = std::filesystem::file_size(files.workingCopy, error);
    if (error || size == 0) {
        // Nothing to encipher: never replace a store with less than a working copy.
        if (platform::fileExists(files.store))
            return true;
        platform::overwriteFromStart(files.store, {}, error);
        return !error;
    }

    const std::filesystem::path pending = platform::pendingReplacementPath(files.store);
    if (!platform::removeFile(pending))
        return false;
    try {
        store::FEAD(files.workingCopy, pending, store::kCipherKey);
    } catch (const std::system_error&) {
        platform::removeFile(pending);
        return false;
    }
    // The working copy vanished between the look above and the cipher pass (which then
    // found nothing): the store stays as it is.
    if (std::filesystem::file_size(pending, error) == 0 || error) {
        platform::removeFile(pending);
        return false;
    }
    return platform::finishReplacement(files.store);
}

} // namespace tessarind::encryptor
