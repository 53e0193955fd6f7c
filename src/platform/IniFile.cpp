#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"
#include "platform/SecretWipe.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessarind::platform {
namespace {

// Offsets into a document are 32 bits wide; a working copy is nowhere near 4 GiB.
constexpr std::uint64_t kMaxFileSize = UINT32_MAX;

// Reads a regular file whole. `identity` receives its state from before the first byte was
// read, so a change made while we read shows up as a different identity at the next check.
bool readWholeFile(const std::filesystem::path& path, std::string& content,
                   FileIdentity& identity) {
    // O_NONBLOCK: a FIFO planted under our name must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::uint64_t>(info.st_size) < kMaxFileSize && identityOf(fd, identity);
    if (ok) {
        // One byte more than the size, so that the common case ends with a read of 0 bytes
        // into a buffer that needs no growing.
        std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
        content.assign(capacity, '\0');
        std::size_t used = 0;
        for (;;) {
            if (used == capacity) {
                capacity *= 2;
                content.resize(capacity);
            }
            const ssize_t n = ::read(fd, content.data() + used, capacity - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            used += static_cast<std::size_t>(n);
            if (used >= kMaxFileSize) {
                ok = false;
                break;
            }
        }
        content.resize(used);
    }
    ::close(fd);
    return ok;
}

enum class InPlace { Written, OtherFile, NotStarted, Failed };

// Writes the changed parts of `text` into the file `path` names, where they stand, and cuts it
// to the text's length, but only while that is still the file `expected` (same device and
// inode): nothing is written into any other. `identity` receives the file's new one. After
// NotStarted the file is untouched; after Failed it may hold part of the new text.
InPlace writeChangedBytes(const std::filesystem::path& path, const FileIdentity& expected,
                          const std::string& text,
                          std::span<const IniDocument::Edit::ChangedBytes> changed,
                          FileIdentity& identity) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return InPlace::OtherFile;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !sameFile(expected, FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                         static_cast<std::uint64_t>(info.st_ino)})) {
        ::close(fd);
        return InPlace::OtherFile;
    }
    // A text that grows needs room past the file's end. Reserve it before the first byte is
    // written: a full disk then leaves the file as it was, where a write that stopped half way
    // would leave neither the old text nor the new one.
    if (text.size() > static_cast<std::size_t>(info.st_size) &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, info.st_size,
                    static_cast<off_t>(text.size()) - info.st_size) != 0) {
        ::close(fd);
        return InPlace::NotStarted;
    }
    bool ok = true;
    for (const IniDocument::Edit::ChangedBytes& part : changed) {
        std::size_t done = 0;
        while (ok && done < part.size) {
            const ssize_t n =
                filecalls::pwrite(fd, text.data() + part.offset + done, part.size - done,
                                  static_cast<off_t>(part.offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && identityOf(fd, identity);
    ok = (::close(fd) == 0) && ok;
    return ok ? InPlace::Written : InPlace::Failed;
}

} // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

IniFile::IniFile(IniDocument inMemory) : cache_(std::move(inMemory)), inMemory_(true) {}

void IniFile::refresh() const {
    if (inMemory_ || beingWritten_)
        return;
    FileIdentity now;
    const IdentityLookup lookup = identityOf(path_, now);
    if (lookup != IdentityLookup::Found) {
        // Missing: an empty document, kept until the file appears. Not reachable: read as
        // empty, but never written over (see write()).
        unreadable_ = lookup == IdentityLookup::Failed;
        if (!cache_ || cachedIdentity_ != FileIdentity{}) {
            cache_.emplace(std::string());
            unparsed_.reset();
            cachedIdentity_ = FileIdentity{};
        }
        return;
    }
    if (cache_ && !unreadable_ && now == cachedIdentity_)
        return;
    std::string content;
    unreadable_ = !readWholeFile(path_, content, cachedIdentity_);
    if (unreadable_) {
        wipeString(content);
        cachedIdentity_ = FileIdentity{};
    }
    cache_.emplace(std::move(content));
    unparsed_.reset();
    // Read from disk: whoever wrote it, it is not the file of our last write.
    ownWrite_ = false;
}

const IniDocument& IniFile::document() const {
    if (unparsed_) {
        cache_.emplace(std::move(unparsed_));
        unparsed_.reset();
    }
    return *cache_;
}

void IniFile::adopt(ParsedFile parsed) {
    cache_.emplace(std::move(parsed.document));
    unparsed_.reset();
    cachedIdentity_ = parsed.identity;
    unreadable_ = false;
    ownWrite_ = true;
}

void IniFile::adoptBeingWritten(IniDocument document) {
    adopt({std::move(document), FileIdentity{}});
    beingWritten_ = true;
}

void IniFile::written(const FileIdentity& identity) {
    cachedIdentity_ = identity;
    beingWritten_ = false;
}

void IniFile::forget() {
    beingWritten_ = false;
    cache_.reset();
    cachedIdentity_ = FileIdentity{};
    unreadable_ = false;
    ownWrite_ = false;
}

std::optional<std::string_view> IniFile::valueView(std::string_view section,
                                                   std::string_view key) const {
    if (batchDepth_ == 0 || !cache_)
        refresh();
    return document().value(section, key);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    if (batchDepth_ == 0 || !cache_)
        refresh();
    const auto found = document().value(section, key);
    if (!found)
        return std::nullopt;
    return std::string(*found);
}

bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    const IniEntry entry{std::string(section), std::string(key), std::string(value)};
    return write(IniWrites(&entry, 1));
}

bool IniFile::write(const IniWrites& writes, Placement placement) {
    if (writes.empty())
        return true;
    if (inMemory_)
        return false;
    // Start from the file as it is on disk now, so that another writer's change survives.
    refresh();
    // A file that exists but could not be read is never replaced by what little we know of
    // it: that would wipe every record.
    if (unreadable_)
        return false;
    return writeEdit(document().edit(writes), placement);
}

bool IniFile::write(const IniAppend& batch, Placement placement) {
    if (batch.empty())
        return true;
    refresh();
    if (unreadable_)
        return false;
    return writeEdit(document().editAppending(batch), placement);
}

bool IniFile::writeEdit(std::optional<IniDocument::Edit> edit, Placement placement) {
    if (!edit || edit->text().size() >= kMaxFileSize)
        return false;
    FileIdentity written;
    // Into the file of our own last write, found unchanged by the check above; a write that
    // fails half way is mended at once by a whole one.
    const bool inPlace =
        placement == Placement::InPlaceAllowed && ownWrite_ && cachedIdentity_ != FileIdentity{} &&
        writeChangedBytes(path_, cachedIdentity_, edit->text(), edit->changedBytes(), written) ==
            InPlace::Written;
    if (!inPlace && !replaceFileUnflushed(path_, edit->text(), written)) {
        // A failed write in place may have changed the file: the next access reads it again.
        cachedIdentity_ = FileIdentity{};
        ownWrite_ = false;
        return false;
    }
    ownWrite_ = true;
    // Values replaced in place update the index as it stands; any other change needs the
    // new text parsed, which waits for the next lookup.
    if (edit->onlyReplacesValues())
        cache_->apply(std::move(*edit));
    else
        unparsed_ = shareWipedOnRelease(std::move(*edit).takeText());
    cachedIdentity_ = written;
    return true;
}

std::optional<std::string> IniFile::text() const {
    if (batchDepth_ == 0 || !cache_)
        refresh();
    if (unreadable_)
        return std::nullopt;
    return unparsed_ ? *unparsed_ : cache_->text();
}

std::shared_ptr<const std::string> IniFile::sharedText() const {
    if (batchDepth_ == 0 || !cache_)
        refresh();
    if (unreadable_)
        return nullptr;
    return unparsed_ ? unparsed_ : cache_->sharedText();
}

bool IniFile::replaceText(std::string text, Placement placement) {
    if (inMemory_ || text.size() >= kMaxFileSize)
        return false;
    FileIdentity written;
    bool inPlace = false;
    if (placement == Placement::InPlaceAllowed) {
        refresh();
        // Only the bytes from the first difference on: text that fits where the file's
        // bytes stand needs no room a whole new file would (a full disk).
        if (ownWrite_ && !unreadable_ && cachedIdentity_ != FileIdentity{}) {
            const std::string_view now = unparsed_ ? *unparsed_ : cache_->text();
            const std::size_t same = static_cast<std::size_t>(
                std::mismatch(now.begin(), now.end(), text.begin(), text.end()).first -
                now.begin());
            const IniDocument::Edit::ChangedBytes rest{same, text.size() - same};
            inPlace = writeChangedBytes(path_, cachedIdentity_, text, {&rest, 1}, written) ==
                      InPlace::Written;
        }
    }
    if (!inPlace && !replaceFileUnflushed(path_, text, written)) {
        cachedIdentity_ = FileIdentity{};
        ownWrite_ = false;
        return false;
    }
    cache_.emplace(std::move(text));
    unparsed_.reset();
    cachedIdentity_ = written;
    unreadable_ = false;
    ownWrite_ = true;
    return true;
}

} // namespace tessarind::platform
