#pragma once

#include "platform/FileIdentity.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace tessarind::platform {

// The new content of `target`, written block by block into pendingReplacementPath(target),
// then put in place durably: flushed, renamed over `target`, and the folder flushed. Until
// commit() succeeds `target` keeps its old content; a replacement that is not committed
// removes its temporary file. One thread writes, front to back: writers of one file wait on
// each other. The disk starts on each half megabyte as soon as it is written, so that the flush at
// the end waits only for the last part rather than for the whole file.
class PendingReplacement {
public:
    // Removes a temporary file left by an earlier run and creates a fresh one (mode 0600).
    explicit PendingReplacement(const std::filesystem::path& target);
    // For a target in a folder of the user's choosing, where the usual name might be a file
    // of the user's: the temporary file takes a name beside the target that no file has, and
    // nothing is removed on the way.
    struct UnusedName {};
    PendingReplacement(const std::filesystem::path& target, UnusedName);
    ~PendingReplacement();
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Writes all of `block` at `offset`; false on any error (a full disk among them).
    bool writeAt(std::uint64_t offset, std::span<const unsigned char> block);

    // Flushes the file, renames it over the target and flushes the folder. False when any
    // step fails: before the rename with the temporary file removed and the target as it
    // was; after it (the folder's flush) with the target replaced, as replaced() tells.
    bool commit();
    // Whether commit() put the new content in place, durably or not.
    bool replaced() const { return replaced_; }
    // The new file as commit() flushed it, read from its descriptor before the rename, so
    // that it names this very file whatever lands under the target's name afterwards (its
    // change time is the rename's, not this one). The default identity before that.
    const FileIdentity& written() const { return written_; }

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path pending_;
    int fd_ = -1;
    bool replaced_ = false;
    FileIdentity written_;
    static constexpr std::uint64_t kWriteOutBytes = 512 * 1024;
    std::uint64_t writtenOutTo_ = 0;
};

} // namespace tessarind::platform
