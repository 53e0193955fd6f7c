#include "platform/IniFile.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessarind::platform {

namespace {

constexpr char toLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

constexpr std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// FNV-1a over the ASCII-lowercased bytes, so names that differ only in case hash alike.
// `hash` carries on from an earlier part (a key's hash starts from its section's).
constexpr std::uint64_t kHashStart = 14695981039346656037ULL;

constexpr std::uint64_t foldHash(std::string_view text, std::uint64_t hash = kHashStart) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(toLowerAscii(c));
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Spreads every bit of the hash over all others (the finaliser of MurmurHash3), so that the
// low bits index the table and the high bits make a tag.
constexpr std::uint64_t finishHash(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33;
    return hash;
}

struct NoCaseHash {
    std::size_t operator()(std::string_view text) const noexcept {
        return static_cast<std::size_t>(finishHash(foldHash(text)));
    }
};

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size())
            return false;
        if (a == b)
            return true; // names are mostly spelled alike
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
                return false;
        }
        return true;
    }
};

// A key within one section, the section given by its number: the writer's bookkeeping.
struct SectionKey {
    std::uint32_t section;
    std::string_view key;
};

struct SectionKeyHash {
    std::size_t operator()(const SectionKey& k) const noexcept {
        return static_cast<std::size_t>(finishHash(foldHash(k.key, kHashStart + k.section)));
    }
};

struct SectionKeyEqual {
    bool operator()(const SectionKey& a, const SectionKey& b) const noexcept {
        return a.section == b.section && NoCaseEqual{}(a.key, b.key);
    }
};

// Offsets into a document are 32 bits wide; a working copy is nowhere near 4 GiB.
constexpr std::size_t kMaxFileSize = UINT32_MAX;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Asks for huge pages for the whole 2 MiB pages inside a buffer not yet touched: a big file
// is then read and indexed with a few hundred page faults fewer per megabyte. Only a hint.
void adviseHugePages(void* buffer, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

template <typename Identity> Identity identityOf(const struct stat& st) {
    Identity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::int64_t>(st.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

// Reads a regular file whole. `st` receives its state from before the first byte was read,
// so a change made while we read shows up as a different identity on the next lookup.
bool readWholeFile(const std::filesystem::path& path, std::string& content, struct stat& st) {
    // O_NONBLOCK: a FIFO planted under our name must not hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) < kMaxFileSize;
    if (ok) {
        content.clear();
        // One byte more than the size, so that the common case ends with a read of 0 bytes
        // into a buffer that needs no growing.
        std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
        content.reserve(capacity);
        adviseHugePages(content.data(), capacity);
        content.resize(capacity);
        std::size_t used = 0;
        for (;;) {
            if (used == capacity) {
                capacity *= 2;
                content.resize(capacity);
            }
            const ssize_t n = ::read(fd, content.data() + used, capacity - used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            if (n == 0)
                break;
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

// Section names may not hold ']' (it would end the header early) and neither names may hold
// a line break or NUL. A key may not hold '=' or start with '[' (it would read back as a
// different key or as a section).
bool isValidSectionName(std::string_view name) {
    return name.find_first_of(std::string_view("]\r\n\0", 4)) == std::string_view::npos;
}

bool isValidKeyName(std::string_view name) {
    return !name.empty() && name.front() != '[' &&
           name.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
}

std::string withoutLineBreaks(std::string_view value) {
    constexpr std::string_view kDropped("\r\n\0", 3);
    std::string result;
    result.reserve(value.size());
    for (const char c : value) {
        if (kDropped.find(c) == std::string_view::npos)
            result += c;
    }
    return result;
}

// The zeroed slot array of a document's key table. Lookups land anywhere in it, so a large
// one sits in huge pages where the system offers them: with 4 KiB pages nearly every lookup
// of a big file would also miss the address translation cache.
class SlotArray {
public:
    SlotArray() = default;
    ~SlotArray() { std::free(slots_); }
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;

    // `count` is a power of two.
    void reset(std::size_t count) {
        std::free(slots_);
        slots_ = nullptr;
        count_ = 0;
        const std::size_t bytes = count * sizeof(std::uint64_t);
        if (bytes >= kHugePage) {
            slots_ = static_cast<std::uint64_t*>(std::aligned_alloc(kHugePage, bytes));
            if (slots_ != nullptr)
                ::madvise(slots_, bytes, MADV_HUGEPAGE); // only a hint; fine if refused
        } else {
            slots_ = static_cast<std::uint64_t*>(std::malloc(bytes));
        }
        if (slots_ == nullptr)
            throw std::bad_alloc();
        std::memset(slots_, 0, bytes);
        count_ = count;
    }
    std::size_t size() const { return count_; }
    std::uint64_t& operator[](std::size_t i) { return slots_[i]; }
    std::uint64_t operator[](std::size_t i) const { return slots_[i]; }

private:
    std::uint64_t* slots_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace

// Tells whether anything may have happened to the file since the last look, for the price of
// one epoll_wait() that does not wait, about a third of a stat(). It watches the folder (the
// file created, replaced by a rename, removed, written) and the file itself (written through
// another name). The kernel queues the event, and marks the queue ready for epoll, before the
// writer's call returns, so a change that is complete when a read starts is never missed.
// When watching is impossible (no inotify, the folder missing, the watch limits reached)
// every look counts as a possible change, and the caller compares the file's identity on
// every read.
class IniFile::ChangeWatch {
public:
    explicit ChangeWatch(const std::filesystem::path& file)
        : file_(file), folder_(file.has_parent_path() ? file.parent_path() : "."),
          name_(file.filename().native()), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          ready_(fd_ >= 0 ? ::epoll_create1(EPOLL_CLOEXEC) : -1) {
        epoll_event interest{};
        interest.events = EPOLLIN;
        if (ready_ >= 0 && ::epoll_ctl(ready_, EPOLL_CTL_ADD, fd_, &interest) != 0) {
            ::close(ready_);
            ready_ = -1;
        }
    }
    ~ChangeWatch() {
        if (ready_ >= 0)
            ::close(ready_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // False only while both watches stand and no event since the last call concerns the
    // file. Reads the queued events.
    bool mayHaveChanged() {
        if (!armed_)
            return true;
        epoll_event event{};
        const int ready = ::epoll_wait(ready_, &event, 1, 0);
        if (ready < 0)
            return true;
        return ready > 0 && drainEvents();
    }

    // Watches the folder and the file the path names now, before the caller looks at the
    // file: a change made after this point queues an event. Only while every needed watch
    // stands does mayHaveChanged() answer anything but true.
    void renew() {
        if (fd_ < 0)
            return;
        if (folderWatch_ < 0)
            folderWatch_ = ::inotify_add_watch(fd_, folder_.c_str(), kFolderEvents);
        const int watch = ::inotify_add_watch(fd_, file_.c_str(), kFileEvents);
        const bool missing = watch < 0 && errno == ENOENT; // the folder watch sees it come
        if (fileWatch_ >= 0 && fileWatch_ != watch)
            ::inotify_rm_watch(fd_, fileWatch_); // it watched a file replaced since
        fileWatch_ = watch;
        armed_ = ready_ >= 0 && folderWatch_ >= 0 && (fileWatch_ >= 0 || missing);
    }

private:
    static constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                                   IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    static constexpr std::uint32_t kFileEvents =
        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

    // Reads every queued event; true when one of them concerns the file or a watch was lost.
    bool drainEvents() {
        alignas(inotify_event) char buffer[4096];
        bool concerned = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN)
                    concerned = true;
                break;
            }
            for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                const std::string_view name(buffer + at + sizeof event,
                                            ::strnlen(buffer + at + sizeof event, event.len));
                at += sizeof event + event.len;
                concerned = concerned || concerns(event, name);
            }
        }
        return concerned;
    }

    bool concerns(const inotify_event& event, std::string_view name) {
        if ((event.mask & IN_Q_OVERFLOW) != 0)
            return true;
        if (event.wd == fileWatch_) {
            if ((event.mask & IN_IGNORED) != 0) {
                fileWatch_ = -1;
                armed_ = false;
            }
            return true;
        }
        if (event.wd == folderWatch_) {
            if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
                // A folder moved away keeps its watch: drop it, so that the next look
                // watches whatever folder the path names then.
                if ((event.mask & IN_IGNORED) == 0)
                    ::inotify_rm_watch(fd_, folderWatch_);
                folderWatch_ = -1;
                armed_ = false;
                return true;
            }
            return name == name_;
        }
        return false; // a watch removed earlier
    }

    std::filesystem::path file_;
    std::filesystem::path folder_;
    std::string name_;
    int fd_ = -1;    // the inotify queue
    int ready_ = -1; // an epoll set holding fd_: ready while events are queued
    int folderWatch_ = -1;
    int fileWatch_ = -1;
    bool armed_ = false;
};

// The file's text, kept whole, with an index into it. A document never changes: a write
// builds the new text and parses it into a new document. The index refers to text_ by
// offsets, and names are compared against it, so a document is neither copied nor moved.
//
// Keys live in one open-addressing table for the whole file: a read is one hash and, as a
// rule, one probe, with no allocation; building it allocates two arrays, not a node per key.
class IniFile::Document {
public:
    struct ValueSpan {
        std::size_t begin;
        std::size_t end;
    };

    explicit Document(std::string text) : text_(std::move(text)) { parse(); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::string& text() const { return text_; }
    std::string_view lineEnding() const { return crlf_ ? "\r\n" : "\n"; }
    std::uint32_t sectionCount() const { return static_cast<std::uint32_t>(sections_.size()); }

    // The first section of this name; later sections of the same name are never looked at.
    std::optional<std::uint32_t> findSection(std::string_view name) const {
        const auto it = sectionIndex_.find(name);
        if (it == sectionIndex_.end())
            return std::nullopt;
        return it->second;
    }

    // The value of the first line of this key in the section.
    std::optional<ValueSpan> findKey(std::uint32_t section, std::string_view key) const {
        // Readers mostly go through the file in its own order (the grid fill reads record
        // after record, field after field): try the key after the one found last first.
        if (nextGuess_ < keys_.size() && matches(keys_[nextGuess_], section, key))
            return found(nextGuess_);
        const std::uint64_t hash = keyHash(section, key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const std::uint64_t entry = slots_[slot];
            if (entry == 0)
                return std::nullopt;
            const std::size_t index = static_cast<std::uint32_t>(entry) - 1;
            if (static_cast<std::uint32_t>(entry >> 32) == tag &&
                matches(keys_[index], section, key))
                return found(index);
        }
    }

    // Where a new key of the section goes: after its last key line, or after its header.
    std::size_t appendOffset(std::uint32_t section) const { return sections_[section].appendAt; }

    // A value whose text was replaced: where it stood, and how long the new text is.
    struct ReplacedValue {
        std::size_t begin;
        std::size_t end;
        std::size_t newLength;
    };
    // Takes `newText`, which is this document's text with the values `replaced` (in file
    // order) exchanged and nothing else changed: the lines and keys stay, only their offsets
    // move, so the document is brought up to date without parsing it again.
    void adoptReplacedValues(std::string newText, const std::vector<ReplacedValue>& replaced);

    std::optional<std::string_view> value(std::string_view section, std::string_view key) const {
        std::optional<std::uint32_t> s;
        if (lastSection_ < sections_.size() && NoCaseEqual{}(nameOf(lastSection_), section))
            s = lastSection_;
        else
            s = findSection(section);
        if (!s)
            return std::nullopt;
        lastSection_ = *s;
        const auto span = findKey(*s, key);
        if (!span)
            return std::nullopt;
        return std::string_view(text_).substr(span->begin, span->end - span->begin);
    }

private:
    struct SectionInfo {
        std::uint64_t hash; // where the hashes of its keys start
        std::size_t appendAt;
        std::uint32_t nameBegin;
        std::uint32_t nameLength;
    };
    struct KeyEntry {
        std::uint32_t keyBegin;
        std::uint32_t keyLength;
        std::uint32_t section;
        std::uint32_t valueBegin;
        std::uint32_t valueEnd;
    };

    // Marks a key line that repeats an earlier key of its section: it is never found.
    static constexpr std::uint32_t kRepeated = UINT32_MAX;

    void parse();
    void index();

    bool matches(const KeyEntry& k, std::uint32_t section, std::string_view key) const {
        return k.section == section && NoCaseEqual{}(keyOf(k), key);
    }
    ValueSpan found(std::size_t index) const {
        nextGuess_ = index + 1;
        return ValueSpan{keys_[index].valueBegin, keys_[index].valueEnd};
    }
    std::string_view nameOf(std::uint32_t section) const {
        return std::string_view(text_).substr(sections_[section].nameBegin,
                                              sections_[section].nameLength);
    }

    std::uint64_t keyHash(std::uint32_t section, std::string_view key) const {
        return finishHash(foldHash(key, sections_[section].hash));
    }
    std::string_view keyOf(const KeyEntry& k) const {
        return std::string_view(text_).substr(k.keyBegin, k.keyLength);
    }

    std::string text_;
    bool crlf_ = false;
    std::vector<SectionInfo> sections_; // the first section of each name, in file order
    std::unordered_map<std::string_view, std::uint32_t, NoCaseHash, NoCaseEqual> sectionIndex_;
    std::vector<KeyEntry> keys_;
    // Each slot: the upper 32 bits of the key's hash, and its place in keys_ plus one;
    // 0 for an empty slot. At most half of the slots are used.
    SlotArray slots_;
    std::size_t mask_ = 0;
    // Where the next read probably looks: only speeds lookups up, never changes their answer.
    mutable std::size_t nextGuess_ = 0;
    mutable std::uint32_t lastSection_ = UINT32_MAX;
};

void IniFile::Document::adoptReplacedValues(std::string newText,
                                            const std::vector<ReplacedValue>& replaced) {
    const auto growth = [&replaced](std::size_t i) {
        return static_cast<std::ptrdiff_t>(replaced[i].newLength) -
               static_cast<std::ptrdiff_t>(replaced[i].end - replaced[i].begin);
    };
    const auto moved = [](std::size_t offset, std::ptrdiff_t shift) {
        return static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(offset) + shift);
    };
    // Every replaced span is the value of one key line; both lists are in file order. An
    // offset moves by the growth of every value that begins before it.
    std::size_t next = 0;
    std::ptrdiff_t shift = 0;
    for (KeyEntry& key : keys_) {
        for (; next < replaced.size() && replaced[next].begin < key.valueBegin; ++next)
            shift += growth(next);
        const std::size_t oldLength = key.valueEnd - key.valueBegin;
        key.keyBegin = moved(key.keyBegin, shift);
        key.valueBegin = moved(key.valueBegin, shift);
        std::size_t newLength = oldLength;
        if (next < replaced.size() && replaced[next].begin + shift == key.valueBegin) {
            newLength = replaced[next].newLength;
            shift += growth(next++);
        }
        key.valueEnd = static_cast<std::uint32_t>(key.valueBegin + newLength);
    }
    next = 0;
    shift = 0;
    for (SectionInfo& section : sections_) {
        for (; next < replaced.size() && replaced[next].begin < section.nameBegin; ++next)
            shift += growth(next);
        section.nameBegin = moved(section.nameBegin, shift);
        // The append point lies after the section's last key line, at or after its name.
        std::ptrdiff_t appendShift = shift;
        for (std::size_t i = next; i < replaced.size() && replaced[i].begin < section.appendAt; ++i)
            appendShift += growth(i);
        section.appendAt = moved(section.appendAt, appendShift);
    }
    text_ = std::move(newText);
    // The section names are views into the text: enter them again from the new one.
    sectionIndex_.clear();
    for (std::uint32_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.emplace(nameOf(i), i);
}

// Enters every key line into the table, sized now that the count is known. The table is far
// bigger than the caches, so each insert would wait for memory; fetching the slot of a key a
// few lines ahead lets those waits overlap.
void IniFile::Document::index() {
    slots_.reset(std::bit_ceil(std::max<std::size_t>(16, 2 * keys_.size())));
    mask_ = slots_.size() - 1;
    constexpr std::size_t kAhead = 16; // a power of two
    std::array<std::uint64_t, kAhead> upcoming{};
    for (std::size_t i = 0; i < std::min(kAhead, keys_.size()); ++i)
        upcoming[i] = keyHash(keys_[i].section, keyOf(keys_[i]));
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const std::uint64_t hash = upcoming[i % kAhead];
        if (const std::size_t ahead = i + kAhead; ahead < keys_.size()) {
            const std::uint64_t later = keyHash(keys_[ahead].section, keyOf(keys_[ahead]));
            upcoming[ahead % kAhead] = later;
            __builtin_prefetch(&slots_[later & mask_], 1);
        }
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        KeyEntry& key = keys_[i];
        std::size_t slot = hash & mask_;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask_) {
            const std::uint64_t entry = slots_[slot];
            if (static_cast<std::uint32_t>(entry >> 32) == tag &&
                matches(keys_[static_cast<std::uint32_t>(entry) - 1], key.section, keyOf(key)))
                break;
        }
        if (slots_[slot] != 0)
            key.section = kRepeated; // the first line of a key counts
        else
            slots_[slot] = (std::uint64_t{tag} << 32) | (i + 1);
    }
}

void IniFile::Document::parse() {
    const std::string_view text(text_);
    const std::size_t size = text.size();
    keys_.reserve(size / 24); // a guess: key lines of the working copy are about this long
    adviseHugePages(keys_.data(), keys_.capacity() * sizeof(KeyEntry));

    std::size_t pos = 0;
    // A UTF-8 byte order mark stays in the text but does not hide the first line's meaning.
    if (text.starts_with("\xEF\xBB\xBF"))
        pos = 3;
    if (const std::size_t firstBreak = text.find('\n');
        firstBreak != std::string_view::npos && firstBreak > 0)
        crlf_ = text[firstBreak - 1] == '\r';

    constexpr std::uint32_t kNoSection = UINT32_MAX;
    std::uint32_t current = kNoSection;
    while (pos < size) {
        const void* found = std::memchr(text.data() + pos, '\n', size - pos);
        const std::size_t lineEnd =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                : size;
        const std::size_t next = found != nullptr ? lineEnd + 1 : size;
        std::size_t contentEnd = lineEnd;
        if (contentEnd > pos && text[contentEnd - 1] == '\r')
            --contentEnd;
        const std::string_view line = text.substr(pos, contentEnd - pos);

        const std::size_t firstNonBlank = line.find_first_not_of(" \t");
        if (firstNonBlank != std::string_view::npos && line[firstNonBlank] == '[') {
            std::string_view name = line.substr(firstNonBlank + 1);
            name = trimBlanks(name.substr(0, name.find(']')));
            const auto [it, inserted] = sectionIndex_.try_emplace(name, sectionCount());
            if (inserted) {
                current = it->second;
                sections_.push_back(
                    SectionInfo{foldHash(name) ^ 0xFF, next,
                                static_cast<std::uint32_t>(name.data() - text.data()),
                                static_cast<std::uint32_t>(name.size())});
            } else {
                current = kNoSection;
            }
        } else if (current != kNoSection) {
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos) {
                const std::string_view key = trimBlanks(line.substr(0, equals));
                if (!key.empty()) {
                    keys_.push_back(KeyEntry{static_cast<std::uint32_t>(key.data() - text.data()),
                                             static_cast<std::uint32_t>(key.size()), current,
                                             static_cast<std::uint32_t>(pos + equals + 1),
                                             static_cast<std::uint32_t>(contentEnd)});
                    sections_[current].appendAt = next;
                }
            }
        }
        pos = next;
    }
    index();
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

IniFile::~IniFile() = default;

const IniFile::Document& IniFile::current() const {
    if (cache_ && batchDepth_ > 0 && batchChecked_)
        return *cache_;
    batchChecked_ = batchDepth_ > 0;
    if (cache_ && !unreadable_ && watch_ && !watch_->mayHaveChanged())
        return *cache_;
    unreadable_ = false;

    // Something happened (or we cannot tell): compare the file's identity with the cached
    // one. The watch is renewed before the look, so a change made after it is seen next time.
    if (!watch_)
        watch_ = std::make_unique<ChangeWatch>(path_);
    watch_->renew();
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        // Missing: an empty document, kept until the file appears. Not reachable: read as
        // empty, but never written over (see write()).
        unreadable_ = errno != ENOENT;
        if (!cache_ || cachedIdentity_ != FileIdentity{}) {
            cache_ = std::make_unique<Document>(std::string());
            cachedIdentity_ = FileIdentity{};
        }
        return *cache_;
    }
    if (cache_ && identityOf<FileIdentity>(st) == cachedIdentity_)
        return *cache_;

    std::string content;
    if (readWholeFile(path_, content, st)) {
        cache_ = std::make_unique<Document>(std::move(content));
        cachedIdentity_ = identityOf<FileIdentity>(st);
    } else {
        // Unreadable: read as empty, and try again on the next lookup.
        cache_ = std::make_unique<Document>(std::string());
        cachedIdentity_ = FileIdentity{};
        unreadable_ = true;
    }
    return *cache_;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const auto found = current().value(trimBlanks(section), trimBlanks(key));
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
    // Start from the file as it is on disk now, so that another writer's change survives.
    const Document& doc = current();
    // A file that exists but could not be read is never replaced by what little we know of
    // it: that would wipe every record.
    if (unreadable_)
        return false;
    const std::string& text = doc.text();

    // Every change as a splice of the old text: [begin, end) gives way to `replacement`.
    struct Splice {
        std::size_t begin;
        std::size_t end;
        int order; // at one offset: value replacements, then keys of old sections, then new ones
        std::string replacement;
    };
    std::vector<Splice> splices;
    splices.reserve(entries.size() + 1);

    struct NewKey {
        std::string_view key;
        std::string value;
    };
    // Sections are numbered as in the document; sections new to the file follow on.
    std::vector<std::string_view> newSections;
    std::unordered_map<std::string_view, std::uint32_t, NoCaseHash, NoCaseEqual> newSectionIndex;
    std::unordered_map<std::uint32_t, std::vector<NewKey>> appends;
    std::unordered_map<SectionKey, std::size_t, SectionKeyHash, SectionKeyEqual> appended;

    for (const IniEntry& entry : entries) {
        const std::string_view section = trimBlanks(entry.section);
        const std::string_view key = trimBlanks(entry.key);
        if (!isValidSectionName(section) || !isValidKeyName(key))
            return false;
        std::string value = withoutLineBreaks(entry.value);

        std::uint32_t sectionNumber = 0;
        if (const auto existing = doc.findSection(section)) {
            sectionNumber = *existing;
            if (const auto span = doc.findKey(sectionNumber, key)) {
                splices.push_back(Splice{span->begin, span->end, 0, std::move(value)});
                continue;
            }
        } else {
            const auto [it, inserted] = newSectionIndex.try_emplace(
                section, doc.sectionCount() + static_cast<std::uint32_t>(newSections.size()));
            if (inserted)
                newSections.push_back(section);
            sectionNumber = it->second;
        }
        std::vector<NewKey>& keys = appends[sectionNumber];
        const auto [it, inserted] =
            appended.try_emplace(SectionKey{sectionNumber, key}, keys.size());
        if (inserted)
            keys.push_back(NewKey{key, std::move(value)});
        else
            keys[it->second].value = std::move(value);
    }

    const std::string_view eol = doc.lineEnding();
    auto keyLines = [eol](const std::vector<NewKey>& keys) {
        std::string lines;
        for (const NewKey& k : keys) {
            lines.append(k.key).append("=").append(k.value).append(eol);
        }
        return lines;
    };

    std::string newSectionText;
    for (std::uint32_t i = 0; i < newSections.size(); ++i) {
        newSectionText.append("[").append(newSections[i]).append("]").append(eol);
        newSectionText += keyLines(appends[doc.sectionCount() + i]);
    }
    for (const auto& [sectionNumber, keys] : appends) {
        if (sectionNumber < doc.sectionCount()) {
            const std::size_t at = doc.appendOffset(sectionNumber);
            splices.push_back(Splice{at, at, 1, keyLines(keys)});
        }
    }
    if (!newSectionText.empty())
        splices.push_back(Splice{text.size(), text.size(), 2, std::move(newSectionText)});
    // Stable: a value replaced twice keeps its two splices in the order of the batch.
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });

    std::string result;
    std::size_t newSize = text.size() + eol.size();
    for (const Splice& s : splices)
        newSize += s.replacement.size();
    result.reserve(newSize);
    std::size_t pos = 0;
    std::vector<Document::ReplacedValue> replaced;
    bool onlyValuesReplaced = true;
    for (std::size_t i = 0; i < splices.size(); ++i) {
        const Splice& s = splices[i];
        if (s.order == 0 && i + 1 < splices.size() && splices[i + 1].order == 0 &&
            splices[i + 1].begin == s.begin)
            continue; // the same key is written again later in the batch: the last one wins
        if (s.order == 0)
            replaced.push_back({s.begin, s.end, s.replacement.size()});
        else
            onlyValuesReplaced = false;
        result.append(text, pos, s.begin - pos);
        // New lines start on a line of their own, also after a last line without a break.
        if (s.order > 0 && !result.empty() && result.back() != '\n')
            result.append(eol);
        result += s.replacement;
        pos = s.end;
    }
    result.append(text, pos, std::string::npos);

    struct stat st {};
    if (result.size() >= kMaxFileSize ||
        !replaceFileContents(path_, result, Durability::AtomicOnly) ||
        ::stat(path_.c_str(), &st) != 0)
        return false;
    // A change of values only (the usual edit of a record) keeps the parsed lines.
    if (onlyValuesReplaced)
        cache_->adoptReplacedValues(std::move(result), replaced);
    else
        cache_ = std::make_unique<Document>(std::move(result));
    cachedIdentity_ = identityOf<FileIdentity>(st);
    return true;
}

std::optional<std::string> IniFile::text() const {
    const Document& doc = current();
    if (unreadable_)
        return std::nullopt;
    return doc.text();
}

bool IniFile::replaceText(std::string text) {
    struct stat st {};
    if (text.size() >= kMaxFileSize || !replaceFileContents(path_, text, Durability::AtomicOnly) ||
        ::stat(path_.c_str(), &st) != 0)
        return false;
    cache_ = std::make_unique<Document>(std::move(text));
    cachedIdentity_ = identityOf<FileIdentity>(st);
    unreadable_ = false;
    return true;
}

} // namespace tessarind::platform
