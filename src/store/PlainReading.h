#pragma once

#include "platform/FileTrust.h"

#include <filesystem>
#include <string>

namespace tessarind::store {

// A look at the records that changes no file: the folder is not taken, the encryptor not
// woken and no working copy written; the store is deciphered in memory.
struct PlainReading {
    enum class Outcome {
        Read,          // `text` holds the deciphered store (empty when there is none)
        Failed,        // the store could not be read
        UnsafeFile,    // the store is a link or not a regular file
        UntrustedFile, // another user could change the folder or the store
    };
    Outcome outcome = Outcome::Failed;
    std::string text;
    std::filesystem::path unsafeFile;      // UnsafeFile: the store's name
    platform::UntrustedFile untrustedFile; // UntrustedFile: what, and the mend

    PlainReading() = default;
    PlainReading(PlainReading&&) = default;
    PlainReading& operator=(PlainReading&&) = default;
    // The deciphered text is every record: wiped when the reading goes.
    ~PlainReading();
};

// Reads the store of `programFolder` under the same checks as an open.
PlainReading readStorePlain(const std::filesystem::path& programFolder);

} // namespace tessarind::store
