#pragma once

#include "platform/IniFile.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tessarind::records {

// A value reads back as at most this many characters (UTF-8 code points, never split).
inline constexpr std::size_t kMaxValueCharacters = 255;

// The only way the program reads and writes the working copy.
class ProfileAccess {
public:
    explicit ProfileAccess(std::filesystem::path workingCopy);
    // Reads a text held in memory (a store deciphered without a working copy); every write
    // fails.
    explicit ProfileAccess(platform::IniDocument inMemory);

    const std::filesystem::path& path() const { return file_.path(); }
    // Whether the working copy is there. A missing one reads as empty, which is no set of
    // records: it is not there while the records are locked away.
    bool workingCopyExists() const;

    // The stored value as text (storedValueText: UTF-8, or read as Windows-1252) cut to
    // kMaxValueCharacters, or defaultValue when the file, section or key is missing. Every
    // value that is shown or compared is read this way.
    std::string ReadProfileValue(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;

    // The same text without a copy where the stored bytes are that text (well-formed UTF-8
    // of at most kMaxValueCharacters): it then points into sharedContents() and is valid until
    // the next write or change check. Otherwise `copy` receives the text and is returned.
    std::string_view readProfileText(std::string_view section, std::string_view key,
                                     std::string& copy) const;
    // What readProfileText() gives for these stored bytes (nothing: a missing key).
    static std::string_view shownText(std::optional<std::string_view> stored, std::string& copy);

    // The stored bytes themselves, whole and undecoded, or nothing when the file, section or
    // key is missing: what a save writes back for a value that nobody changed.
    std::optional<std::string> storedValue(std::string_view section, std::string_view key) const {
        return file_.value(section, key);
    }

    // Every key of the section once, in text order, with its value as stored (neither decoded
    // nor cut to kMaxValueCharacters); the texts are valid until the next write. For reading a
    // whole category in one pass.
    template <typename Visit>
    void forEachStoredValue(std::string_view section, Visit&& visit) const {
        file_.forEachKey(section, std::forward<Visit>(visit));
    }
    // The section's key lines in text order with their values as stored, a key that comes more
    // than once included: only its first visit holds what a lookup reads. For placing every
    // key of a category by its name in one pass, without a lookup for each.
    template <typename Visit>
    void forEachStoredLine(std::string_view section, Visit&& visit) const {
        file_.forEachKeyLine(section, std::forward<Visit>(visit));
    }

    // Reads that belong together (one grid fill) check the file for changes once: keep the
    // returned batch alive for as long as they run.
    [[nodiscard]] platform::IniFile::ReadBatch readBatch() const {
        return platform::IniFile::ReadBatch(file_);
    }

    // Returns false when the file could not be written; callers decide whether to tell.
    bool WriteProfileValue(std::string_view section, std::string_view key, std::string_view value);

    // Many keys as one file write, and the records after a deleted one moved down; see
    // IniFile::Placement for a write of the changed bytes alone.
    bool WriteProfileValues(
        const platform::IniWrites& writes,
        platform::IniFile::Placement placement = platform::IniFile::Placement::NewFile);
    // Many new keys as blocks of whole lines (an import), as one file write.
    bool WriteProfileValues(
        const platform::IniAppend& batch,
        platform::IniFile::Placement placement = platform::IniFile::Placement::NewFile) {
        return file_.write(batch, placement);
    }
    // A write that added keys leaves its parse to the next read: this does it now, for a
    // caller that has to wait anyway.
    void parsePendingWrite() const { file_.parsePendingWrite(); }

    // The working copy's bytes as they are now, or nothing when it cannot be read; and the
    // way back to them after a change that did not reach the store.
    std::optional<std::string> contents() const { return file_.text(); }
    // The same bytes without a copy (null when unreadable); they stay as they are when the
    // working copy changes later.
    std::shared_ptr<const std::string> sharedContents() const { return file_.sharedText(); }
    bool restoreContents(std::string bytes, platform::IniFile::Placement placement =
                                                platform::IniFile::Placement::NewFile) {
        return file_.replaceText(std::move(bytes), placement);
    }

    // Takes the working copy as the store's open has just written it, so that the first
    // reads need not read and parse the file again.
    void adoptWorkingCopy(platform::ParsedFile parsed) { file_.adopt(std::move(parsed)); }
    // The same while the open still writes it; workingCopyWritten() once it has.
    void adoptWorkingCopyBeingWritten(platform::IniDocument document) {
        file_.adoptBeingWritten(std::move(document));
    }
    void workingCopyWritten(const platform::FileIdentity& identity) { file_.written(identity); }
    // Lets go of the parsed working copy held in memory.
    void forgetContents() { file_.forget(); }

private:
    platform::IniFile file_;
};

} // namespace tessarind::records
