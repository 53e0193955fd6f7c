#pragma once

#include "platform/FileIdentity.h"
#include "platform/IniDocument.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tessarind::platform {

// A file's parsed text, and the identity the file had when that text was in it.
struct ParsedFile {
    IniDocument document;
    FileIdentity identity;
};

// A private-profile style INI file on disk (see IniDocument for what its lines mean), with
// its parsed text cached.
//
// A write replaces the whole file: the new text goes to a temporary file in the same folder,
// the old file is removed and the new one takes its name, so a reader in another process
// finds the whole old file, the whole new one or none, never half of one. Where the caller
// knows that nobody reads (Placement::InPlaceAllowed), only the changed bytes are written
// into the file. The file is not flushed to disk: after an abnormal end nobody needs it.
//
// The cache is checked against the file (one stat) once per operation: a write, a ReadBatch,
// or a read outside any batch. A file changed by someone else is then parsed again.
//
// A write that adds keys leaves the parse of its new text to the first lookup after it (or to
// parsePendingWrite()): a caller that goes on to hand the file to another program parses it
// meanwhile.
//
// An object serves one thread at a time.
class IniFile {
public:
    explicit IniFile(std::filesystem::path path);
    // A text held in memory only: it is never looked for on disk and never written.
    explicit IniFile(IniDocument inMemory);
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool isInMemory() const { return inMemory_; }

    // The stored value, or nothing when the file, the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The same without a copy: it points into sharedText(), and is valid until the next write
    // or change check.
    std::optional<std::string_view> valueView(std::string_view section, std::string_view key) const;

    // Replaces the first matching key in place, or appends the key to its section, creating
    // the section and the file as needed. Returns false when the file could not be written.
    bool write(std::string_view section, std::string_view key, std::string_view value);

    // Every key of the section once, in text order (see IniDocument::forEachKey); the texts
    // are valid until the next write or change check.
    template <typename Visit> void forEachKey(std::string_view section, Visit&& visit) const {
        if (batchDepth_ == 0 || !cache_)
            refresh();
        document().forEachKey(section, std::forward<Visit>(visit));
    }
    // The key lines of the section in text order, repeated keys included (see
    // IniDocument::forEachKeyLine); the texts are valid until the next write or change check.
    template <typename Visit> void forEachKeyLine(std::string_view section, Visit&& visit) const {
        if (batchDepth_ == 0 || !cache_)
            refresh();
        document().forEachKeyLine(section, std::forward<Visit>(visit));
    }

    // Where a write may put the new text. A file that nobody reads meanwhile (the caller
    // knows) may take only the bytes that changed, written into it where they stand: only when
    // it is the very file of this object's last write, found unchanged (same device and inode,
    // size and times); any other is replaced whole.
    enum class Placement { NewFile, InPlaceAllowed };

    // Several keys (and shifts of numbered keys) in one write: all of them land, or none.
    bool write(const IniWrites& writes, Placement placement = Placement::NewFile);
    // The same for many new keys in blocks of lines (see IniDocument::editAppending).
    bool write(const IniAppend& batch, Placement placement = Placement::NewFile);

    // The whole file as it is now (empty when it is missing), or nothing when it exists but
    // cannot be read.
    std::optional<std::string> text() const;
    // The same without a copy: null when the file exists but cannot be read.
    std::shared_ptr<const std::string> sharedText() const;
    // Replaces the whole file with `text` (the way every write does, and as a write may: in
    // place into the file of this object's last write).
    bool replaceText(std::string text, Placement placement = Placement::NewFile);

    // Takes `parsed` as the file's content, without reading the file: the caller has just
    // written exactly its text to the file, which then had its identity.
    void adopt(ParsedFile parsed);
    // The same while the caller is still writing that text to the file: until written() the
    // text stands for the file and the file is not looked at (nobody else knows of it yet).
    // No write may come before written().
    void adoptBeingWritten(IniDocument document);
    void written(const FileIdentity& identity);
    // Drops the cached text; the next access reads the file again.
    void forget();

    // Parses the text of the last write now when that was left for later, so that the next
    // lookup finds it done.
    void parsePendingWrite() const { document(); }

    // A run of lookups that nothing else writes in between (a grid fill, a dialog load): the
    // file is checked for changes once, when the batch begins, instead of at every lookup.
    class ReadBatch {
    public:
        explicit ReadBatch(const IniFile& file) : file_(file) {
            if (file_.batchDepth_++ == 0)
                file_.refresh();
        }
        ~ReadBatch() { --file_.batchDepth_; }
        ReadBatch(const ReadBatch&) = delete;
        ReadBatch& operator=(const ReadBatch&) = delete;

    private:
        const IniFile& file_;
    };

private:
    // Brings the cache up to date with the file on disk.
    void refresh() const;
    // Puts the text of `edit`, made from the cache as refreshed just before, in the file.
    bool writeEdit(std::optional<IniDocument::Edit> edit, Placement placement);
    // The cache, with the text of the last write parsed into it first when it waits.
    const IniDocument& document() const;

    std::filesystem::path path_;
    mutable std::optional<IniDocument> cache_;
    // The file's text since the last write, when that write left the parse for later:
    // cache_ is then out of date and stands in for nothing until document() replaces it.
    mutable std::shared_ptr<const std::string> unparsed_;
    mutable FileIdentity cachedIdentity_;
    // The file exists but the last look could not read it: it reads as empty, is looked at
    // again at the next check, and is never written over.
    mutable bool unreadable_ = false;
    // The cached identity is that of this object's own last write (or of the file handed to
    // adopt()), not of a file somebody else wrote.
    mutable bool ownWrite_ = false;
    // adoptBeingWritten() until written().
    bool beingWritten_ = false;
    mutable int batchDepth_ = 0;
    bool inMemory_ = false;
};

} // namespace tessarind::platform
