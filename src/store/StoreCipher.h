#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace tessarind::store {

// The store cipher, its own inverse: every byte is XORed with a keystream byte drawn from a
// fresh KeystreamGenerator. The key only steers the generator: each key character c first
// draws c values (the last one, rounded, is reseeded in), then after every byte 2c values of
// the key character at the next position are skipped.
//
// Enciphers or deciphers `bytes` in place, as if they were the whole file.
void applyStoreKeystream(std::span<unsigned char> bytes, std::string_view passwordKey);

// The same for a part of a file: `bytes` are the file's bytes from `offset` on. The generator
// state for any offset is reached by one jump, so parts can be run apart and in any order.
void applyStoreKeystreamAt(std::span<unsigned char> bytes, std::string_view passwordKey,
                           std::uint64_t offset);

// Runs InputFile through the cipher into OutputFile. A missing file is created empty (mode
// 0600); OutputFile is overwritten from its first byte and never truncated, so bytes beyond
// InputFile's length keep their old values. Throws std::system_error when a file cannot be
// opened, read or written. `PasswordKey` must not be empty.
// Neither program calls it today (the store and the encryptor apply the keystream to their
// own buffers); its tests pin the file-to-file form: output as long as the input, a missing
// input written as nothing, an old longer output keeping its tail, an error thrown.
void FEAD(const std::filesystem::path& InputFile, const std::filesystem::path& OutputFile,
          std::string_view PasswordKey);

} // namespace tessarind::store
