#pragma once

#include "platform/FileIdentity.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace tessarind::platform {

// A regular file opened once for reading by blocks at given offsets, from several threads at
// once. Its length is taken once, at the open: the file as it was then is what gets read, even
// if its name is given to another file meanwhile.
class BlockInputFile {
public:
    explicit BlockInputFile(const std::filesystem::path& file);
    ~BlockInputFile();
    BlockInputFile(const BlockInputFile&) = delete;
    BlockInputFile& operator=(const BlockInputFile&) = delete;

    // False when the file is missing, cannot be opened or is not a regular file.
    bool isOpen() const { return fd_ >= 0; }
    // True when the open failed because nothing has the name.
    bool isMissing() const { return missing_; }
    std::uint64_t size() const { return size_; }
    // The identity of the file that was opened (default when none was).
    const FileIdentity& identity() const { return identity_; }
    // Whether the opened file still has that identity: false once it was written, cut or
    // grown since the open (its bytes read meanwhile may then be of no one version).
    bool isUnchangedSinceOpen() const;

    // Fills `block` with the bytes from `offset` on; false on an error or when the file
    // ended before the block was full (it was cut short behind our back).
    bool readAt(std::uint64_t offset, std::span<unsigned char> block) const;

private:
    int fd_ = -1;
    bool missing_ = false;
    std::uint64_t size_ = 0;
    FileIdentity identity_;
};

} // namespace tessarind::platform
