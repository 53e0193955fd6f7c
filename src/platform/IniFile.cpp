#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/SecretWipe.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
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

} // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

IniFile::IniFile(IniDocument inMemory) : cache_(std::move(inMemory)), inMemory_(true) {}

void IniFile::refresh() const {
    if (inMemory_)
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
}

void IniFile::forget() {
    cache_.reset();
    cachedIdentity_ = FileIdentity{};
    unreadable_ = false;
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
    return write(std::span<const IniEntry>(&entry, 1));
}

bool IniFile::write(std::span<const IniEntry> entries) {
    if (entries.empty())
        return true;
    if (inMemory_)
        return false;
    // Start from the file as it is on disk now, so that another writer's change survives.
    refresh();
    // A file that exists but could not be read is never replaced by what little we know of
    // it: that would wipe every record.
    if (unreadable_)
        return false;
    std::optional<IniDocument::Edit> edit = document().edit(entries);
    if (!edit || edit->text().size() >= kMaxFileSize)
        return false;
    FileIdentity written;
    if (!replaceFileUnflushed(path_, edit->text(), written))
        return false;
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

bool IniFile::replaceText(std::string text) {
    if (inMemory_)
        return false;
    FileIdentity written;
    if (text.size() >= kMaxFileSize || !replaceFileUnflushed(path_, text, written))
        return false;
    cache_.emplace(std::move(text));
    unparsed_.reset();
    cachedIdentity_ = written;
    unreadable_ = false;
    return true;
}

} // namespace tessarind::platform
