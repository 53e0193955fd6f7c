#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessarind::platform {

// One key to write: the unit of a batched write.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// A private-profile style INI file: "[Section]" lines open sections, "key=value" lines hold
// values. Sections and keys are looked up without regard to ASCII case. A value is the exact
// text after the first '=' of its line, so blanks, quotation marks, '=', ';' and '[' inside a
// value read back exactly as written. CR, LF and NUL are dropped from every written value,
// so a value is always one line.
//
// Every write replaces the whole file atomically (temporary file in the same folder, then a
// rename), so a reader in another process never sees half a file. The parsed file is cached
// and parsed again only when the file on disk changes, whoever changed it.
//
// An object serves one thread at a time. Keep one for as long as the file is in use: it
// watches the file to tell cheaply that nothing changed, and ending that watch makes the
// destructor take a few milliseconds.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The stored value, or nothing when the file, the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Replaces the first matching key in place, or appends the key to its section, creating
    // the section and the file as needed. Returns false when the file could not be written.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    // Several keys in one whole-file write: all of them land, or none.
    bool write(std::span<const IniEntry> entries);

    // The whole file as it is now (empty when it is missing), or nothing when it exists but
    // cannot be read.
    std::optional<std::string> text() const;
    // Replaces the whole file with `text` (atomically, like every write).
    bool replaceText(std::string text);

    // A run of lookups that nothing else writes in between (a grid fill): the file is
    // checked for changes once, at the first lookup, instead of at every lookup.
    class ReadBatch {
    public:
        explicit ReadBatch(const IniFile& file) : file_(file) {
            ++file_.batchDepth_;
            file_.batchChecked_ = false;
        }
        ~ReadBatch() { --file_.batchDepth_; }
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        const IniFile& file_;
    };

private:
    class Document;
    class ChangeWatch;
    // What stat() tells about the file on disk; a missing file has size -1. Two equal
    // identities mean the file has not been replaced or written in between.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    // The parsed file as it is on disk now, read again only when its identity changed.
    const Document& current() const;

    std::filesystem::path path_;
    mutable std::unique_ptr<Document> cache_;
    mutable FileIdentity cachedIdentity_;
    // Tells cheaply that nothing happened to the file since the last look, so that most
    // reads need not stat() it.
    mutable std::unique_ptr<ChangeWatch> watch_;
    // The file exists but the last look could not read it: looked at again on every lookup,
    // and never written over.
    mutable bool unreadable_ = false;
    mutable int batchDepth_ = 0;
    mutable bool batchChecked_ = false;
};

} // namespace tessarind::platform
