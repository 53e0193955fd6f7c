/*
 * Loads a store file whole, fingerprints the bytes as they lie on disk, and deciphers them in the
 * same buffer when the text is wanted. Both readers share one helper, so they agree on what counts
 * as readable.
 */
#include "store/StoreVersion.h"

#include "platform/BlockInputFile.h"
#include "platform/FileOps.h"
#include "platform/SecretWipe.h"
#include "store/CipherKey.h"
#include "store/StoreCipher.h"

#include <span>

namespace tessarind::store {

namespace {

VersionRead readEnciphered(const std::filesystem::path& file, std::string& bytes,
                           StoreIdentity& identity) {
    // Cleared first, so that every result but Read leaves an empty identity, not one from an
    // earlier call.
    identity = {};
    const platform::BlockInputFile input(file);
    if (!input.isOpen()) {
        if (input.isMissing())
            return VersionRead::Missing;
        return platform::kindOf(file) == platform::FileKind::Other ? VersionRead::NotAFile
                                                                   : VersionRead::Failed;
    }
    bytes.assign(static_cast<std::size_t>(input.size()), '\0');
    // A file written in place while it was read (a sync tool or a cloud drive still at it)
    // is looked at again, never taken as the mix the read may have caught.
    if (!input.readAt(0, std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size())) ||
        !input.isUnchangedSinceOpen())
        return VersionRead::Failed;
    identity.file = input.identity();
    // Hashed while still enciphered: readStoreVersion() deciphers this same buffer afterwards, and
    // a hash taken then would not match the one from identifyStoreFile().
    identity.bytes = hashBytes(bytes);
    return VersionRead::Read;
}

} // namespace

VersionRead readStoreVersion(const std::filesystem::path& file, std::string& plain,
                             StoreIdentity& identity) {
    // Wiped before the buffer is refilled, since growing it could free the old text unerased.
    platform::wipeString(plain);
    const VersionRead read = readEnciphered(file, plain, identity);
    // After any other result the buffer may hold enciphered or partial bytes, so callers must look
    // at the result first.
    if (read == VersionRead::Read)
        applyStoreKeystream(std::span(reinterpret_cast<unsigned char*>(plain.data()), plain.size()),
                            kCipherKey);
    return read;
}

std::string applyStoreCipher(std::string bytes) {
    applyStoreKeystream(std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()),
                        kCipherKey);
    return bytes;
}

bool identifyStoreFile(const std::filesystem::path& file, StoreIdentity& identity) {
    std::string bytes;
    return readEnciphered(file, bytes, identity) == VersionRead::Read;
}

} // namespace tessarind::store
