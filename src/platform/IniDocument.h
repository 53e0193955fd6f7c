#pragma once

#include "platform/OffsetsAllocator.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessarind::platform {

// One key to write: the unit of a batched write.
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Whole key lines for one section: the way to add many new keys at once.
struct IniLines {
    std::string section;
    std::string lines; // "key=value" lines, each ended by LF, of keys new to the section
};

// Key lines added in blocks, and single keys written as IniDocument::edit() writes them, as
// one batch.
struct IniAppend {
    std::vector<IniLines> blocks;
    std::vector<IniEntry> entries;

    bool empty() const { return blocks.empty() && entries.empty(); }
};

// Adds the block's lines to `entries` as single keys, in their order: the same writes as the
// block, for code that works on keys.
void appendEntriesOf(const IniLines& block, std::vector<IniEntry>& entries);

// Numbered keys of one section moving down by one, as the records after a deleted one do: for
// every prefix, <prefix><n> takes the value of <prefix><n+1> for n from `first` to `last - 1`
// (an empty value where that key is missing), and <prefix><last> is emptied. The result is
// that of those key writes in the order n, then prefix, but it takes one pass over the
// section instead of a lookup and a write for every key.
struct IniKeyShift {
    std::string section;
    std::vector<std::string> prefixes;
    int first = 1;
    int last = 0;
};

// The writes of one batch: the shifts first, then the entries, as one edit of the text.
struct IniWrites {
    // Any run of entries (a vector, an array, a span) is a batch without shifts.
    template <typename Entries>
    requires std::convertible_to<Entries&&, std::span<const IniEntry>>
    IniWrites(Entries&& batch) // NOLINT(google-explicit-constructor): a batch is its entries
        : entries(std::span<const IniEntry>(batch)) {}
    IniWrites(const IniEntry* first, std::size_t count) : entries(first, count) {}
    IniWrites(std::span<const IniKeyShift> shiftsFirst, std::span<const IniEntry> thenEntries)
        : shifts(shiftsFirst), entries(thenEntries) {}

    std::span<const IniKeyShift> shifts;
    std::span<const IniEntry> entries;
    bool empty() const { return shifts.empty() && entries.empty(); }
};

// The text of a private-profile style INI file, parsed, in memory; no file is involved.
//
// "[Section]" lines open sections, "key=value" lines hold values. Names are compared without
// regard to ASCII case and without the blanks around them. Only the first section of a name
// counts (the keys of a repeated one are never looked at), and within it the first line of a
// key. A value is the exact text after the first '=' of its line, up to the line's end (a CR
// before the LF is the line end's, not the value's).
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string text);
    // Parses text that is already shared, without a copy.
    explicit IniDocument(std::shared_ptr<const std::string> text);

    const std::string& text() const { return *text_; }
    // The same text, shared: holding it costs no copy, and it stays as it is when the
    // document changes.
    std::shared_ptr<const std::string> sharedText() const { return text_; }

    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;

    // Every key of the section in text order, each once, with its value as value() gives
    // it: the first line of each key in the first section of the name. The texts point into
    // the document. For reading a whole section in one pass, as an export does.
    template <typename Visit> void forEachKey(std::string_view section, Visit&& visit) const {
        const std::optional<std::uint32_t> s = findSection(section);
        if (!s)
            return;
        indexSection(*s);
        const std::string_view text(*text_);
        for (std::uint32_t k = sections_[*s].firstKey; k < sections_[*s].endKey; ++k)
            visit(keyOf(keys_[k]),
                  text.substr(keys_[k].valueBegin, valueEnd(keys_[k]) - keys_[k].valueBegin));
    }

    // The writes of one batch, worked out against this document but not yet applied, so that
    // the caller can first put the new text in a file.
    class Edit {
    public:
        const std::string& text() const { return text_; }
        // True when the batch only replaced values of existing keys: apply() then needs no
        // parse of the new text.
        bool onlyReplacesValues() const { return replacedValues_.has_value(); }
        // The new text, for a caller that parses it later (IniDocument(shared text)).
        std::string takeText() && { return std::move(text_); }
        // The parts of the new text that differ from the old text at the same offsets, in text
        // order: a file holding the old text needs only these written, and then cutting to
        // the new length. Everything after the first change of length is one part.
        struct ChangedBytes {
            std::size_t offset;
            std::size_t size;
        };
        const std::vector<ChangedBytes>& changedBytes() const { return changed_; }

    private:
        friend class IniDocument;
        // Offsets fit in 32 bits (a text is below 4 GiB): a shift replaces tens of thousands.
        struct ReplacedValue {
            std::uint32_t begin;
            std::uint32_t end;
            std::uint32_t newLength;
        };
        std::string text_;
        std::vector<ChangedBytes> changed_;
        // Set when the batch only replaced values of existing keys: the document is then
        // brought up to date without parsing it again.
        std::optional<OffsetsVector<ReplacedValue>> replacedValues_;
    };

    // Each entry replaces the first matching key's value in place, or is appended to its
    // section (after the section's last key line), creating the section at the end of the
    // text as needed; a key written twice lands once, with its last value. New lines use the
    // text's own line end. CR, LF and NUL are dropped from values. Nothing, when a name could
    // not be read back as written: an empty key, '=' in a key or one that starts with '[',
    // ']' in a section, a line break or NUL in either. A shift counts as the entries it
    // stands for, ahead of the batch's own.
    std::optional<Edit> edit(const IniWrites& writes) const;

    // The same as edit() of every key of the batch (the blocks' lines first, in order, then
    // the entries), without forming an entry for each line: each block goes after its
    // section's last key line as it stands. The lines must each be a valid key, once, with a
    // value that holds no CR or NUL; a block that holds a key its section has already is
    // written key by key. Nothing when edit() would give nothing, or a line is not
    // "key=value".
    std::optional<Edit> editAppending(const IniAppend& batch) const;

    // Makes this document the result of `edit`, which this document produced.
    void apply(Edit edit);

private:
    // An edit worked out as splices of the old text and new lines, before any is written.
    struct Plan;

    // The three steps of edit(): each write becomes a new value for an existing key or a new
    // key line; the new lines are grouped by section and given their places; the new text is
    // written from the old one and the plan.
    bool planWrites(const IniWrites& writes, Plan& plan) const;
    void placeNewKeys(Plan& plan) const;
    Edit writeText(Plan& plan) const;
    bool planShift(const IniKeyShift& shift, Plan& plan) const;
    bool planEntries(std::span<const IniEntry> entries, Plan& plan) const;

    struct Section {
        std::uint32_t nameBegin;
        std::uint32_t nameLength;
        // Where a new key goes: after the section's last key line, or after its header.
        std::uint32_t appendAt;
        // Its keys in keys_: a section's key lines follow its header, so they lie together.
        std::uint32_t firstKey;
        std::uint32_t endKey;
    };
    // Eight bytes a key: a large working copy holds millions. The value ends where its line
    // does (valueEnd()).
    struct Key {
        std::uint32_t keyBegin;   // the first character of the key's line that is no blank
        std::uint32_t valueBegin; // one past the '='
    };

    void parse();
    // Enters the section's keys into its table, once; until then a lookup looks at its first
    // few key lines alone, which is where a record count and a user's keys are.
    void indexSection(std::uint32_t section) const;
    std::optional<std::uint32_t> findSection(std::string_view name) const;
    std::optional<std::size_t> findKey(std::uint32_t section, std::string_view key) const;
    bool isKeyOf(std::size_t index, std::uint32_t section, std::string_view key) const;
    static std::size_t slotOf(std::uint64_t hash, std::size_t slots);
    std::string_view keyOf(const Key& key) const;
    std::size_t valueEnd(const Key& key) const;
    std::string_view sectionName(std::uint32_t section) const;
    std::uint64_t keyHash(std::uint32_t section, std::string_view key) const;
    std::string_view lineEnding() const { return crlf_ ? "\r\n" : "\n"; }
    void shiftOffsets(const OffsetsVector<Edit::ReplacedValue>& replaced);

    // Every text of a document is wiped when its last holder lets it go: it holds records.
    std::shared_ptr<const std::string> text_ = std::make_shared<const std::string>();
    bool crlf_ = false;
    // Whether any line ends with a CR. An edit that only replaces values keeps it true to
    // the text, as values hold no CR; every other edit parses the text again.
    bool anyCr_ = false;
    // The first section of each name, in text order. A section's key range shrinks when it is
    // indexed (see keys_).
    mutable std::vector<Section> sections_;
    // Section names folded to lower case.
    std::unordered_map<std::string, std::uint32_t> sectionIndex_;
    // Every key line of each section, in text order; once the section is indexed, the first
    // line of each key alone (the places of the lines dropped hold copies of its last key,
    // so that the whole stays in text order).
    mutable std::vector<Key> keys_;
    // Each section's table, built on the first lookup that needs it. Open addressing over
    // keys_, linear probing. Each slot: the upper half of the key's hash (so that most probes
    // need not look at the key itself) and its place in keys_ plus one; 0 for a free slot.
    // About five slots in eight are used. A large working copy is opened without building the
    // tables of the categories nobody looks at yet.
    struct KeyTable {
        bool built = false;
        std::vector<std::uint64_t> entries;
    };
    mutable std::vector<KeyTable> tables_;
    // Readers mostly go through the text in its own order (a grid fill reads record after
    // record, field after field): the key after the last one found is tried first.
    mutable std::size_t nextGuess_ = 0;
    mutable std::uint32_t lastSection_ = UINT32_MAX;
};

} // namespace tessarind::platform
