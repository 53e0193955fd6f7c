#include "platform/IniDocument.h"

#include "platform/AsciiCase.h"
#include "platform/SecretWipe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

namespace tessarind::platform {

void appendEntriesOf(const IniLines& block, std::vector<IniEntry>& entries) {
    const std::string_view lines(block.lines);
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos)
            end = lines.size();
        const std::string_view line = lines.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            entries.push_back({block.section, std::string(line.substr(0, equals)),
                               std::string(line.substr(equals + 1))});
        start = end + 1;
    }
}

namespace {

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

// Section names are short: a loop costs less than a call to memcmp for every entry.
bool equalBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

std::string folded(std::string_view name) {
    std::string result(name);
    for (char& c : result)
        c = toLowerAscii(c);
    return result;
}

// FNV-1a over the lowercased bytes, so that names differing only in case hash alike, then
// the finaliser of MurmurHash3, so that the low bits that pick a slot depend on every byte.
std::uint64_t noCaseHash(std::string_view text, std::uint64_t seed) {
    std::uint64_t hash = 14695981039346656037ULL ^ seed;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(toLowerAscii(c));
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33;
    return hash;
}

// A section name may not hold ']' (it would end the header early) and no name may hold a line
// break or NUL. A key may not hold '=' or start with '[' (it would read back as a different
// key or as a section).
bool isValidSectionName(std::string_view name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == ']' || c == '\r' || c == '\n' || c == '\0'; });
}

bool isValidKeyName(std::string_view name) {
    return !name.empty() && name.front() != '[' &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '=' || c == '\r' || c == '\n' || c == '\0'; });
}

constexpr bool isDroppedFromValues(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// Every value of a batch passes here: eight bytes at a time, each word tested for a CR, LF or
// NUL byte at once (a byte equal to `b` leaves a zero byte in word ^ b, and a word holds a
// zero byte exactly when (x - 0x01...) & ~x & 0x80... is not zero).
bool holdsDroppedCharacters(std::string_view value) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto holdsZeroByte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    std::size_t pos = 0;
    for (; pos + 8 <= value.size(); pos += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, value.data() + pos, 8);
        if (holdsZeroByte(word) || holdsZeroByte(word ^ (kOnes * '\r')) ||
            holdsZeroByte(word ^ (kOnes * '\n')))
            return true;
    }
    for (; pos < value.size(); ++pos) {
        if (isDroppedFromValues(value[pos]))
            return true;
    }
    return false;
}

std::string withoutLineBreaks(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (const char c : value) {
        if (!isDroppedFromValues(c))
            result += c;
    }
    return result;
}

} // namespace

IniDocument::IniDocument(std::string text) : text_(shareWipedOnRelease(std::move(text))) {
    parse();
}

IniDocument::IniDocument(std::shared_ptr<const std::string> text) : text_(std::move(text)) {
    parse();
}

void IniDocument::parse() {
    sections_.clear();
    sectionIndex_.clear();
    keys_.clear();
    tables_.clear();
    nextGuess_ = 0;
    anyCr_ = false;
    lastSection_ = UINT32_MAX;

    const std::string_view text(*text_);
    const std::size_t size = text.size();
    std::size_t pos = 0;
    // A UTF-8 byte order mark stays in the text but does not hide the first line's meaning.
    if (text.starts_with("\xEF\xBB\xBF"))
        pos = 3;
    const std::size_t firstBreak = text.find('\n');
    crlf_ = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';

    // Reserving more than needed costs nothing: pages never touched are never given memory.
    keys_.reserve(size / 16 + 16);
    constexpr std::uint32_t kNoSection = UINT32_MAX;
    std::uint32_t current = kNoSection;
    while (pos < size) {
        // LF, CR LF and a lone CR each end a line.
        const void* found = std::memchr(text.data() + pos, '\n', size - pos);
        std::size_t lineEnd =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                : size;
        std::size_t next = found != nullptr ? lineEnd + 1 : size;
        if (const void* cr = std::memchr(text.data() + pos, '\r', lineEnd - pos); cr != nullptr) {
            anyCr_ = true;
            const auto crAt = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
            const bool crlf = found != nullptr && crAt + 1 == lineEnd;
            next = crlf ? lineEnd + 1 : crAt + 1;
            lineEnd = crAt;
        }
        const std::size_t contentEnd = lineEnd;
        const std::string_view line = text.substr(pos, contentEnd - pos);

        const std::size_t firstNonBlank = line.find_first_not_of(" \t");
        if (firstNonBlank != std::string_view::npos && line[firstNonBlank] == '[') {
            std::string_view name = line.substr(firstNonBlank + 1);
            name = trimBlanks(name.substr(0, name.find(']')));
            const auto number = static_cast<std::uint32_t>(sections_.size());
            if (sectionIndex_.try_emplace(folded(name), number).second) {
                current = number;
                const auto firstKey = static_cast<std::uint32_t>(keys_.size());
                sections_.push_back(Section{static_cast<std::uint32_t>(name.data() - text.data()),
                                            static_cast<std::uint32_t>(name.size()),
                                            static_cast<std::uint32_t>(next), firstKey, firstKey});
            } else {
                current = kNoSection;
            }
        } else if (current != kNoSection) {
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos && firstNonBlank < equals) {
                keys_.push_back(Key{static_cast<std::uint32_t>(pos + firstNonBlank),
                                    static_cast<std::uint32_t>(pos + equals + 1)});
                sections_[current].appendAt = static_cast<std::uint32_t>(next);
                sections_[current].endKey = static_cast<std::uint32_t>(keys_.size());
            }
        }
        pos = next;
    }
    tables_.assign(sections_.size(), KeyTable{});
}

// Later lines of a key are dropped from the section's range, as nothing ever looks at them.
void IniDocument::indexSection(std::uint32_t section) const {
    KeyTable& table = tables_[section];
    if (table.built)
        return;
    table.built = true;
    Section& info = sections_[section];
    std::vector<std::uint64_t>& slots = table.entries;
    slots.assign(std::max<std::size_t>(16, (info.endKey - info.firstKey) / 5 * 8 + 1), 0);
    const std::size_t first = info.firstKey;
    std::size_t kept = first;
    // The table can be far bigger than the caches, so each insert would wait for memory:
    // fetching the slot of a key some lines ahead lets those waits overlap.
    constexpr std::size_t kAhead = 16; // a power of two
    std::array<std::uint64_t, kAhead> upcoming{};
    const auto hashAt = [&](std::size_t i) { return keyHash(section, keyOf(keys_[i])); };
    for (std::size_t i = info.firstKey;
         i < std::min<std::size_t>(info.firstKey + kAhead, info.endKey); ++i)
        upcoming[i % kAhead] = hashAt(i);
    for (std::size_t i = info.firstKey; i < info.endKey; ++i) {
        const std::uint64_t hash = upcoming[i % kAhead];
        if (i + kAhead < info.endKey) {
            const std::uint64_t later = hashAt(i + kAhead);
            upcoming[i % kAhead] = later;
            __builtin_prefetch(&slots[slotOf(later, slots.size())], 1);
        }
        const Key key = keys_[i];
        keys_[kept] = key; // where a probe looks for it while it is entered
        const std::string_view name = keyOf(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t slot = slotOf(hash, slots.size());
        bool repeated = false;
        for (; slots[slot] != 0; slot = slot + 1 == slots.size() ? 0 : slot + 1) {
            const std::uint64_t entry = slots[slot];
            const std::size_t other = static_cast<std::uint32_t>(entry) - 1;
            if (static_cast<std::uint32_t>(entry >> 32) == tag && other >= first &&
                equalNoCase(keyOf(keys_[other]), name)) {
                repeated = true;
                break;
            }
        }
        if (!repeated)
            slots[slot] = (std::uint64_t{tag} << 32) | ++kept;
    }
    for (std::size_t i = kept; i < info.endKey; ++i)
        keys_[i] = keys_[kept - 1];
    info.endKey = static_cast<std::uint32_t>(kept);
}

std::size_t IniDocument::slotOf(std::uint64_t hash, std::size_t slots) {
    // The lower half of the hash scaled to the table, which needs no power-of-two size.
    return static_cast<std::size_t>(((hash & 0xFFFFFFFFULL) * slots) >> 32);
}

bool IniDocument::isKeyOf(std::size_t index, std::uint32_t section, std::string_view key) const {
    return index >= sections_[section].firstKey && index < sections_[section].endKey &&
           equalNoCase(keyOf(keys_[index]), key);
}

std::string_view IniDocument::keyOf(const Key& key) const {
    // The key runs from its first character to the '=', without the blanks before the '='.
    std::size_t end = key.valueBegin - 1;
    while (end > key.keyBegin && isBlank((*text_)[end - 1]))
        --end;
    return std::string_view(*text_).substr(key.keyBegin, end - key.keyBegin);
}

std::size_t IniDocument::valueEnd(const Key& key) const {
    // The line's end, without a CR before the LF (as the parse takes it).
    const void* lf =
        std::memchr((*text_).data() + key.valueBegin, '\n', (*text_).size() - key.valueBegin);
    std::size_t end = lf != nullptr
                          ? static_cast<std::size_t>(static_cast<const char*>(lf) - (*text_).data())
                          : (*text_).size();
    // A CR ends the line as well, alone or before the LF; most files have none.
    if (!anyCr_)
        return end;
    if (const void* cr = std::memchr((*text_).data() + key.valueBegin, '\r', end - key.valueBegin))
        end = static_cast<std::size_t>(static_cast<const char*>(cr) - (*text_).data());
    return end;
}

std::string_view IniDocument::sectionName(std::uint32_t section) const {
    return std::string_view(*text_).substr(sections_[section].nameBegin,
                                           sections_[section].nameLength);
}

std::uint64_t IniDocument::keyHash(std::uint32_t section, std::string_view key) const {
    return noCaseHash(key, std::uint64_t{section} * 0x9E3779B97F4A7C15ULL);
}

std::optional<std::uint32_t> IniDocument::findSection(std::string_view name) const {
    if (lastSection_ < sections_.size() && equalNoCase(sectionName(lastSection_), name))
        return lastSection_;
    const auto it = sectionIndex_.find(folded(name));
    if (it == sectionIndex_.end())
        return std::nullopt;
    lastSection_ = it->second;
    return it->second;
}

std::optional<std::size_t> IniDocument::findKey(std::uint32_t section, std::string_view key) const {
    if (!tables_[section].built) {
        // The first line of the key is the first one found in text order.
        constexpr std::uint32_t kLinesLookedAt = 64;
        const Section& info = sections_[section];
        const std::uint32_t end = std::min(info.endKey, info.firstKey + kLinesLookedAt);
        for (std::uint32_t k = info.firstKey; k < end; ++k) {
            if (equalNoCase(keyOf(keys_[k]), key))
                return k;
        }
        if (end == info.endKey)
            return std::nullopt;
        indexSection(section);
    }
    if (nextGuess_ < keys_.size() && isKeyOf(nextGuess_, section, key))
        return nextGuess_++;
    const std::vector<std::uint64_t>& slots = tables_[section].entries;
    const std::uint64_t hash = keyHash(section, key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t slot = slotOf(hash, slots.size()); slots[slot] != 0;
         slot = slot + 1 == slots.size() ? 0 : slot + 1) {
        const std::uint64_t entry = slots[slot];
        const std::size_t index = static_cast<std::uint32_t>(entry) - 1;
        if (static_cast<std::uint32_t>(entry >> 32) == tag && isKeyOf(index, section, key)) {
            nextGuess_ = index + 1;
            return index;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> IniDocument::value(std::string_view section,
                                                   std::string_view key) const {
    const auto s = findSection(trimBlanks(section));
    if (!s)
        return std::nullopt;
    const auto k = findKey(*s, trimBlanks(key));
    if (!k)
        return std::nullopt;
    const Key& found = keys_[*k];
    return std::string_view(*text_).substr(found.valueBegin, valueEnd(found) - found.valueBegin);
}

// Every change as a splice of the old text: [begin, end) gives way to a new value (order 0),
// to the new keys of an old section (order 1) or to the new sections (order 2, at the end of
// the text). At one offset they come in that order.
struct IniDocument::Plan {
    // 32 bytes: a shift plans one for every key of the records that move.
    struct Splice {
        std::uint32_t begin;
        std::uint32_t end;
        std::uint32_t order;
        std::uint32_t touched;  // order 1: the section's place in `touched`
        std::string_view value; // order 0
    };
    // A new key line; every new key of every section in one list, in batch order, so that a
    // batch of many new keys (an import) allocates nothing per key.
    struct NewKey {
        std::uint32_t touched;
        std::string_view key;
        std::string_view value;
    };
    static constexpr std::uint32_t kNotTouched = UINT32_MAX;

    // The table of new keys is made on the first one: a shift of keys that are all there
    // needs none.
    Plan(std::uint32_t sections, std::size_t writes) : oldSections(sections) {
        while (slotCount < writes * 2)
            slotCount *= 2;
    }

    // Values point into the entries or the old text, or here where a character had to go;
    // the names of new keys that a shift forms live here too.
    std::string_view kept(std::string text) { return cleaned.emplace_back(std::move(text)); }
    std::string_view cleanValue(std::string_view value) {
        return holdsDroppedCharacters(value) ? kept(withoutLineBreaks(value)) : value;
    }

    // The number of `section` among the sections new to the text (which follow the old ones).
    std::uint32_t newSection(std::string_view section) {
        const auto [it, inserted] = newSectionIndex.try_emplace(
            folded(section), oldSections + static_cast<std::uint32_t>(newSections.size()));
        if (inserted)
            newSections.push_back(section);
        return it->second;
    }

    // The place of section `number` in `touched`, entered there on its first new key.
    std::uint32_t touch(std::uint32_t number) {
        const auto [it, inserted] =
            touchedIndex.try_emplace(number, static_cast<std::uint32_t>(touched.size()));
        if (inserted)
            touched.push_back(number);
        return it->second;
    }

    std::size_t slotFor(std::uint64_t hash) const { return hash & (slotCount - 1); }

    // A new key of the section at place `t` of `touched`: a key new to the text that is
    // written twice lands once, at its first place, with its last value.
    void appendKey(std::uint32_t t, std::string_view key, std::string_view value,
                   std::uint64_t hash) {
        if (appended.empty())
            appended.assign(slotCount, 0);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t slot = slotFor(hash);
        for (; appended[slot] != 0; slot = slotFor(slot + 1)) {
            NewKey& other = newKeys[static_cast<std::uint32_t>(appended[slot]) - 1];
            if (static_cast<std::uint32_t>(appended[slot] >> 32) == tag && other.touched == t &&
                equalNoCase(other.key, key)) {
                other.value = value;
                return;
            }
        }
        newKeys.push_back(NewKey{t, key, value});
        appended[slot] = (std::uint64_t{tag} << 32) | newKeys.size();
    }

    OffsetsVector<Splice> splices;
    std::deque<std::string> cleaned;
    // Sections are numbered as in the document; sections new to the text follow on.
    std::uint32_t oldSections;
    std::vector<std::string_view> newSections;
    std::map<std::string, std::uint32_t> newSectionIndex;
    // The sections that get new keys, in the order of their first one, and where each of
    // them stands in that list.
    std::vector<std::uint32_t> touched;
    std::map<std::uint32_t, std::uint32_t> touchedIndex;
    std::vector<NewKey> newKeys;
    // Each new key by key without regard to case and section: open addressing over the upper
    // half of the key's hash and its place in newKeys plus one (0 for a free slot).
    std::size_t slotCount = 16;
    OffsetsVector<std::uint64_t> appended;

    // Filled in by placeNewKeys(): the new keys grouped by section, each group in batch order,
    // the group of each new section, and the size of all new lines and headers.
    std::vector<std::size_t> groupBegin;
    std::vector<std::uint32_t> grouped;
    std::vector<std::uint32_t> newSectionTouched;
    std::size_t newTextSize = 0;
};

std::optional<IniDocument::Edit> IniDocument::edit(const IniWrites& writes) const {
    std::size_t writeCount = writes.entries.size();
    for (const IniKeyShift& shift : writes.shifts) {
        if (shift.last >= shift.first)
            writeCount +=
                shift.prefixes.size() * static_cast<std::size_t>(shift.last - shift.first + 1);
    }
    Plan plan(static_cast<std::uint32_t>(sections_.size()), writeCount);
    // At most a splice a write, one for each old section that gets new keys, and one for the
    // new sections: the table never grows (a shift's is as large as the text's keys).
    plan.splices.reserve(writeCount + sections_.size() + 1);
    if (!planWrites(writes, plan))
        return std::nullopt;
    placeNewKeys(plan);
    return writeText(plan);
}

bool IniDocument::planWrites(const IniWrites& writes, Plan& plan) const {
    for (const IniKeyShift& shift : writes.shifts) {
        if (!planShift(shift, plan))
            return false;
    }
    return planEntries(writes.entries, plan);
}

namespace {

// The number n of a key <prefix><n> as a shift forms it (decimal, no leading zero), or 0.
int recordNumberOf(std::string_view key, std::string_view prefix) {
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 9 ||
        !equalNoCase(key.substr(0, prefix.size()), prefix) || key[prefix.size()] == '0')
        return 0;
    int number = 0;
    for (const char c : key.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Merges the sorted runs [0, sortedEnd) and [sortedEnd, end) of `items` as std::inplace_merge
// does (stable: of equal items, those of the first run come first). A short second run (the
// few entries after a shift's many splices) is merged from the back through a small copy,
// rather than through the buffer of half the items that inplace_merge asks for.
template <typename Items, typename Before>
void mergeShortTail(Items& items, std::size_t sortedEnd, Before before) {
    constexpr std::size_t kShortTail = 64;
    const std::size_t tailSize = items.size() - sortedEnd;
    if (tailSize == 0 || sortedEnd == 0)
        return;
    if (tailSize > kShortTail) {
        std::inplace_merge(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(sortedEnd),
                           items.end(), before);
        return;
    }
    std::array<typename Items::value_type, kShortTail> tail;
    std::copy(items.begin() + static_cast<std::ptrdiff_t>(sortedEnd), items.end(), tail.begin());
    auto head = items.begin() + static_cast<std::ptrdiff_t>(sortedEnd);
    auto to = items.end();
    for (std::size_t t = tailSize; t > 0; --t) {
        // After the first run's equal items; what lies behind moves back as one block.
        const auto at = std::upper_bound(items.begin(), head, tail[t - 1], before);
        to = std::move_backward(at, head, to);
        head = at;
        *--to = tail[t - 1];
    }
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Which of `prefixes` a key <prefix><n> has, and its n; n is 0 for no such key. When no prefix
// ends in a digit, the digits at the key's end are the number: one look at them, then a
// comparison of lengths rules out most prefixes.
struct NumberedKey {
    int number = 0;
    std::size_t prefix = 0;
};
NumberedKey numberedKeyOf(std::string_view key, const std::vector<std::string>& prefixes,
                          bool prefixesEndInDigits) {
    if (prefixesEndInDigits) {
        for (std::size_t p = 0; p < prefixes.size(); ++p) {
            if (const int number = recordNumberOf(key, prefixes[p]))
                return {number, p};
        }
        return {};
    }
    // The same test as recordNumberOf(), the number read once for every prefix.
    std::size_t stem = key.size();
    while (stem > 0 && isDigit(key[stem - 1]))
        --stem;
    const std::size_t digits = key.size() - stem;
    if (digits == 0 || digits > 9 || key[stem] == '0')
        return {};
    int number = 0;
    for (const char c : key.substr(stem))
        number = number * 10 + (c - '0');
    const std::string_view name = key.substr(0, stem);
    for (std::size_t p = 0; p < prefixes.size(); ++p) {
        // Prefixes mostly have the same length: their first letter tells most of them apart.
        if (prefixes[p].size() == stem &&
            (stem == 0 || toLowerAscii(prefixes[p][0]) == toLowerAscii(name[0])) &&
            equalNoCase(name, prefixes[p]))
            return {number, p};
    }
    return {};
}

} // namespace

bool IniDocument::planShift(const IniKeyShift& shift, Plan& plan) const {
    const std::string_view section = trimBlanks(shift.section);
    if (!isValidSectionName(section))
        return false;
    for (const std::string& prefix : shift.prefixes) {
        if (!isValidKeyName(prefix + "1") || trimBlanks(prefix) != prefix)
            return false;
    }
    if (shift.last < shift.first || shift.first < 1 || shift.prefixes.empty())
        return true;
    const std::size_t prefixCount = shift.prefixes.size();
    const auto records = static_cast<std::size_t>(shift.last - shift.first + 1);
    const auto slotOfKey = [&](int number, std::size_t prefix) {
        return static_cast<std::size_t>(number - shift.first) * prefixCount + prefix;
    };
    // Where the value of each key of the run begins (kMissing where the section lacks it) and
    // where it ends, worked out once: the end of one splice and of the value moved into the
    // key before it. Offsets rather than places in keys_: a lookup may index the section
    // meanwhile, which moves its keys in keys_. Each key found gets its splice at once, in
    // text order, holding its place in those tables until its new value is known.
    constexpr std::uint32_t kMissing = UINT32_MAX;
    OffsetsVector<std::uint32_t> found(records * prefixCount, kMissing);
    OffsetsVector<std::uint32_t> valueEnds(records * prefixCount, 0);
    const std::size_t firstSplice = plan.splices.size();
    const auto note = [&](const Key& key, std::size_t slot) {
        found[slot] = key.valueBegin;
        valueEnds[slot] = static_cast<std::uint32_t>(valueEnd(key));
        plan.splices.push_back(
            Plan::Splice{key.valueBegin, valueEnds[slot], 0, static_cast<std::uint32_t>(slot), {}});
    };
    const std::optional<std::uint32_t> existing = findSection(section);
    const std::uint32_t sectionKeys =
        existing ? sections_[*existing].endKey - sections_[*existing].firstKey : 0;
    const bool shortRun = existing && records * prefixCount * 8 < sectionKeys;
    if (shortRun) {
        // A short run (the delete of one of the last records): each of its keys looked up,
        // rather than a pass over the whole section.
        std::string key;
        for (int number = shift.first; number <= shift.last; ++number) {
            for (std::size_t p = 0; p < prefixCount; ++p) {
                key.assign(shift.prefixes[p]).append(std::to_string(number));
                if (const auto k = findKey(*existing, key))
                    note(keys_[*k], slotOfKey(number, p));
            }
        }
        std::sort(plan.splices.begin() + static_cast<std::ptrdiff_t>(firstSplice),
                  plan.splices.end(),
                  [](const Plan::Splice& a, const Plan::Splice& b) { return a.begin < b.begin; });
    } else if (existing) {
        const Section& info = sections_[*existing];
        const bool prefixesEndInDigits =
            std::any_of(shift.prefixes.begin(), shift.prefixes.end(),
                        [](const std::string& p) { return !p.empty() && isDigit(p.back()); });
        for (std::uint32_t k = info.firstKey; k < info.endKey; ++k) {
            const NumberedKey key =
                numberedKeyOf(keyOf(keys_[k]), shift.prefixes, prefixesEndInDigits);
            // The first line of a key counts: later ones are skipped here, as the section's
            // key table skips them, so that the pass needs no table.
            if (key.number >= shift.first && key.number <= shift.last &&
                found[slotOfKey(key.number, key.prefix)] == kMissing)
                note(keys_[k], slotOfKey(key.number, key.prefix));
        }
    }
    const std::string_view text(*text_);
    // Values come from the text, so they hold no LF; a section without a NUL or CR has none
    // to drop, and one look at its lines saves a look at every value of a long run.
    bool valuesMayNeedCleaning = true;
    if (existing && !shortRun && sectionKeys > 0) {
        const Section& info = sections_[*existing];
        const std::size_t from = keys_[info.firstKey].keyBegin;
        const std::string_view lines = text.substr(from, info.appendAt - from);
        valuesMayNeedCleaning = lines.find('\0') != std::string_view::npos ||
                                (anyCr_ && lines.find('\r') != std::string_view::npos);
    }
    const auto movedValue = [&](int number, std::size_t prefix) -> std::string_view {
        if (number == shift.last || found[slotOfKey(number + 1, prefix)] == kMissing)
            return {};
        const std::size_t slot = slotOfKey(number + 1, prefix);
        const std::string_view value = text.substr(found[slot], valueEnds[slot] - found[slot]);
        return valuesMayNeedCleaning ? plan.cleanValue(value) : value;
    };
    // The keys there are get their new values in place.
    for (std::size_t i = firstSplice; i < plan.splices.size(); ++i) {
        Plan::Splice& splice = plan.splices[i];
        const std::size_t slot = splice.touched;
        const int number = shift.first + static_cast<int>(slot / prefixCount);
        splice.value = movedValue(number, slot % prefixCount);
        splice.touched = 0;
    }
    // The missing ones are new keys of the section, in the order of the writes.
    const std::uint32_t sectionNumber = existing.value_or(Plan::kNotTouched);
    std::uint32_t t = Plan::kNotTouched;
    for (int number = shift.first; number <= shift.last; ++number) {
        for (std::size_t p = 0; p < prefixCount; ++p) {
            if (found[slotOfKey(number, p)] != kMissing)
                continue;
            if (t == Plan::kNotTouched)
                t = plan.touch(sectionNumber != Plan::kNotTouched ? sectionNumber
                                                                  : plan.newSection(section));
            const std::string_view key = plan.kept(shift.prefixes[p] + std::to_string(number));
            plan.appendKey(t, key, movedValue(number, p), noCaseHash(key, 0));
        }
    }
    return true;
}

bool IniDocument::planEntries(std::span<const IniEntry> entries, Plan& plan) const {
    // Batches mostly write one section after another: the last one's number is kept, and its
    // place in `touched` once it has new keys.
    std::string_view lastSection;
    std::optional<std::uint32_t> lastNumber;
    std::uint32_t lastTouched = Plan::kNotTouched;

    // The table is far bigger than the caches for a large batch: the keys' hashes are worked
    // out first, so that the slot of a key some entries ahead can be fetched meanwhile.
    constexpr std::size_t kAhead = 16;
    std::vector<std::uint64_t> keyHashes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keyHashes[i] = noCaseHash(trimBlanks(entries[i].key), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size() && !plan.appended.empty())
            __builtin_prefetch(&plan.appended[plan.slotFor(keyHashes[i + kAhead])], 1);
        const IniEntry& entry = entries[i];
        const std::string_view section = trimBlanks(entry.section);
        const std::string_view key = trimBlanks(entry.key);
        const bool sameSection = lastNumber && equalBytes(section, lastSection);
        if ((!sameSection && !isValidSectionName(section)) || !isValidKeyName(key))
            return false;
        const std::string_view value = plan.cleanValue(entry.value);

        std::uint32_t number = 0;
        const auto existing = sameSection ? lastNumber : findSection(section);
        if (existing && *existing < plan.oldSections) {
            number = *existing;
            if (const auto k = findKey(number, key)) {
                plan.splices.push_back(Plan::Splice{keys_[*k].valueBegin,
                                                    static_cast<std::uint32_t>(valueEnd(keys_[*k])),
                                                    0, 0, value});
                if (!sameSection)
                    lastTouched = Plan::kNotTouched;
                lastSection = section;
                lastNumber = number;
                continue;
            }
        } else {
            number = existing ? *existing : plan.newSection(section);
        }
        if (!sameSection || lastTouched == Plan::kNotTouched)
            lastTouched = plan.touch(number);
        lastSection = section;
        lastNumber = number;
        if (plan.newKeys.empty())
            plan.newKeys.reserve(entries.size() - i);
        plan.appendKey(lastTouched, key, value, keyHashes[i]);
    }
    return true;
}

void IniDocument::placeNewKeys(Plan& plan) const {
    // The new keys grouped by section, each group in batch order (a counting sort).
    plan.groupBegin.assign(plan.touched.size() + 1, 0);
    for (const Plan::NewKey& k : plan.newKeys)
        ++plan.groupBegin[k.touched + 1];
    for (std::size_t t = 0; t < plan.touched.size(); ++t)
        plan.groupBegin[t + 1] += plan.groupBegin[t];
    plan.grouped.resize(plan.newKeys.size());
    {
        std::vector<std::size_t> next(plan.groupBegin.begin(), plan.groupBegin.end() - 1);
        for (std::uint32_t n = 0; n < plan.newKeys.size(); ++n)
            plan.grouped[next[plan.newKeys[n].touched]++] = n;
    }
    const std::size_t eolSize = lineEnding().size();
    // The new sections in the order they were first written, each from its first key on.
    plan.newSectionTouched.assign(plan.newSections.size(), 0);
    for (std::uint32_t t = 0; t < plan.touched.size(); ++t) {
        if (plan.touched[t] < plan.oldSections) {
            const std::uint32_t at = sections_[plan.touched[t]].appendAt;
            plan.splices.push_back(Plan::Splice{at, at, 1, t, {}});
        } else {
            plan.newSectionTouched[plan.touched[t] - plan.oldSections] = t;
        }
    }
    for (const Plan::NewKey& k : plan.newKeys)
        plan.newTextSize += k.key.size() + 1 + k.value.size() + eolSize;
    for (const std::string_view name : plan.newSections)
        plan.newTextSize += name.size() + 2 + eolSize;
    if (!plan.newSections.empty()) {
        const auto end = static_cast<std::uint32_t>((*text_).size());
        plan.splices.push_back(Plan::Splice{end, end, 2, 0, {}});
    }
    // Stable: a value replaced twice keeps its two splices in the order of the batch. A shift
    // plans its splices in text order: only the rest needs sorting, then one merge.
    const auto before = [](const Plan::Splice& a, const Plan::Splice& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    };
    const auto sortedEnd = std::is_sorted_until(plan.splices.begin(), plan.splices.end(), before);
    std::stable_sort(sortedEnd, plan.splices.end(), before);
    mergeShortTail(plan.splices, static_cast<std::size_t>(sortedEnd - plan.splices.begin()),
                   before);
}

IniDocument::Edit IniDocument::writeText(Plan& plan) const {
    const std::string_view eol = lineEnding();
    const std::string_view old(*text_);
    Edit result;
    // Many small pieces (a shift's values, an import's keys) are written through a pointer
    // into a buffer of the new text's largest size, cut to its length at the end: appends
    // would cost most of the time. A few pieces go by appends, which spare that buffer's zero
    // fill (a pass over the whole text).
    std::size_t newSize = old.size() + plan.newTextSize;
    for (const Plan::Splice& s : plan.splices)
        newSize += s.order == 0 ? s.value.size() : eol.size();
    const std::size_t pieces = plan.splices.size() + plan.newKeys.size() * 4;
    const bool throughPointer = pieces * 64 > old.size();
    if (throughPointer)
        result.text_.resize(newSize);
    else
        result.text_.reserve(newSize);
    char* const begin = result.text_.data();
    char* out = begin;
    const auto put = [&](std::string_view piece) {
        if (!throughPointer) {
            result.text_.append(piece);
            return;
        }
        if (!piece.empty())
            std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    };
    const auto written = [&] {
        return throughPointer ? static_cast<std::size_t>(out - begin) : result.text_.size();
    };
    const auto endsLine = [&] {
        const std::size_t size = written();
        return size == 0 || result.text_[size - 1] == '\n' || result.text_[size - 1] == '\r';
    };
    const auto appendLines = [&](std::uint32_t t) {
        for (std::size_t g = plan.groupBegin[t]; g < plan.groupBegin[t + 1]; ++g) {
            const Plan::NewKey& k = plan.newKeys[plan.grouped[g]];
            put(k.key);
            put("=");
            put(k.value);
            put(eol);
        }
    };

    OffsetsVector<Edit::ReplacedValue> replaced;
    replaced.reserve(plan.splices.size());
    bool onlyValuesReplaced = true;
    std::size_t pos = 0;
    // Until the first splice that changes the length, old bytes stay at their offsets and only
    // the splices' own bytes differ; from there on, everything may.
    constexpr std::size_t kNotMoved = SIZE_MAX;
    std::size_t movedFrom = kNotMoved;
    for (std::size_t i = 0; i < plan.splices.size(); ++i) {
        const Plan::Splice& s = plan.splices[i];
        if (s.order == 0 && i + 1 < plan.splices.size() && plan.splices[i + 1].order == 0 &&
            plan.splices[i + 1].begin == s.begin)
            continue; // the same key is written again later in the batch: the last one wins
        if (s.order == 0)
            replaced.push_back({s.begin, s.end, static_cast<std::uint32_t>(s.value.size())});
        else
            onlyValuesReplaced = false;
        put(old.substr(pos, s.begin - pos));
        const std::size_t spliceAt = written();
        // New lines start on a line of their own, also after a last line without a break.
        if (s.order > 0 && !endsLine())
            put(eol);
        if (s.order == 0) {
            put(s.value);
        } else if (s.order == 1) {
            appendLines(s.touched);
        } else {
            for (std::size_t n = 0; n < plan.newSections.size(); ++n) {
                put("[");
                put(plan.newSections[n]);
                put("]");
                put(eol);
                appendLines(plan.newSectionTouched[n]);
            }
        }
        pos = s.end;
        if (movedFrom == kNotMoved) {
            if (written() != pos)
                movedFrom = spliceAt;
            else if (written() > spliceAt)
                result.changed_.push_back({spliceAt, written() - spliceAt});
        }
    }
    put(old.substr(pos));
    if (throughPointer)
        result.text_.resize(written());
    if (movedFrom == kNotMoved && result.text_.size() != old.size())
        movedFrom = std::min(result.text_.size(), old.size());
    if (movedFrom != kNotMoved && movedFrom < result.text_.size())
        result.changed_.push_back({movedFrom, result.text_.size() - movedFrom});
    if (onlyValuesReplaced)
        result.replacedValues_ = std::move(replaced);
    return result;
}

void IniDocument::apply(Edit edit) {
    if (!edit.replacedValues_) {
        text_ = shareWipedOnRelease(std::move(edit.text_));
        parse();
        return;
    }
    shiftOffsets(*edit.replacedValues_);
    text_ = shareWipedOnRelease(std::move(edit.text_));
}

// Every replaced span is the value of one entry of keys_, in text order. An offset moves by
// the growth of every value that begins before it; names and lines stay as they are.
void IniDocument::shiftOffsets(const OffsetsVector<Edit::ReplacedValue>& replaced) {
    const auto growth = [&replaced](std::size_t i) {
        return static_cast<std::ptrdiff_t>(replaced[i].newLength) -
               static_cast<std::ptrdiff_t>(replaced[i].end - replaced[i].begin);
    };
    const auto moved = [](std::uint32_t offset, std::ptrdiff_t shift) {
        return static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(offset) + shift);
    };
    std::size_t next = 0;
    std::ptrdiff_t shift = 0;
    for (Key& key : keys_) {
        for (; next < replaced.size() && replaced[next].begin < key.valueBegin; ++next)
            shift += growth(next);
        key.keyBegin = moved(key.keyBegin, shift);
        key.valueBegin = moved(key.valueBegin, shift);
    }
    next = 0;
    shift = 0;
    for (Section& section : sections_) {
        for (; next < replaced.size() && replaced[next].begin < section.nameBegin; ++next)
            shift += growth(next);
        section.nameBegin = moved(section.nameBegin, shift);
        // The append point lies at or after the name, after the section's key lines.
        std::ptrdiff_t appendShift = shift;
        for (std::size_t i = next; i < replaced.size() && replaced[i].begin < section.appendAt; ++i)
            appendShift += growth(i);
        section.appendAt = moved(section.appendAt, appendShift);
    }
}

} // namespace tessarind::platform

namespace tessarind::platform {

namespace {

// The batch key by key, as edit() takes it; nothing when a line is not "key=value".
std::optional<std::vector<IniEntry>> entriesOf(const IniAppend& batch) {
    std::vector<IniEntry> entries;
    for (const IniLines& block : batch.blocks) {
        const std::string_view lines(block.lines);
        for (std::size_t pos = 0; pos < lines.size();) {
            const std::size_t end = std::min(lines.find('\n', pos), lines.size());
            const std::string_view line = lines.substr(pos, end - pos);
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos)
                return std::nullopt;
            entries.push_back({block.section, std::string(line.substr(0, equals)),
                               std::string(line.substr(equals + 1))});
            pos = end + 1;
        }
    }
    entries.insert(entries.end(), batch.entries.begin(), batch.entries.end());
    return entries;
}

} // namespace

std::optional<IniDocument::Edit> IniDocument::editAppending(const IniAppend& batch) const {
    const auto keyByKey = [&]() -> std::optional<Edit> {
        std::optional<std::vector<IniEntry>> entries = entriesOf(batch);
        if (!entries)
            return std::nullopt;
        return edit(*entries);
    };
    // The lines of each section in batch order: the blocks', then the entries' new keys.
    struct Group {
        std::string_view name;
        std::optional<std::uint32_t> section; // in this document
        std::vector<std::string_view> lines;
    };
    std::vector<Group> groups;
    const auto groupOf = [&](std::string_view name) -> Group& {
        for (Group& group : groups) {
            if (equalNoCase(group.name, name))
                return group;
        }
        return groups.emplace_back(Group{name, findSection(name), {}});
    };
    for (const IniLines& block : batch.blocks) {
        const std::string_view name = trimBlanks(block.section);
        if (!isValidSectionName(name) || (!block.lines.empty() && block.lines.back() != '\n'))
            return keyByKey();
        Group& group = groupOf(name);
        const std::string_view lines(block.lines);
        for (std::size_t pos = 0; pos < lines.size();) {
            const std::size_t end = lines.find('\n', pos);
            const std::string_view line = lines.substr(pos, end - pos);
            const std::size_t equals = line.find('=');
            const std::string_view key =
                equals == std::string_view::npos ? line : line.substr(0, equals);
            // Anything edit() would write otherwise: a key it trims or refuses, a value it
            // cleans, a key the section has already.
            if (equals == std::string_view::npos || key != trimBlanks(key) ||
                !isValidKeyName(key) || holdsDroppedCharacters(line) ||
                (group.section && findKey(*group.section, key)))
                return keyByKey();
            pos = end + 1;
        }
        group.lines.push_back(lines);
    }
    // The single entries: each replaces its key's value, or becomes a line of its section.
    constexpr std::size_t kFewEntries = 64;
    if (batch.entries.size() > kFewEntries)
        return keyByKey();
    std::deque<std::string> newLines;
    struct Replaced {
        std::size_t begin;
        std::size_t end;
        std::string value;
    };
    std::vector<Replaced> replaced;
    for (std::size_t i = 0; i < batch.entries.size(); ++i) {
        const IniEntry& entry = batch.entries[i];
        const std::string_view name = trimBlanks(entry.section);
        const std::string_view key = trimBlanks(entry.key);
        // A key written twice is left to edit(), which keeps its last value.
        const bool again = std::any_of(batch.entries.begin(), batch.entries.begin() + i,
                                       [&](const IniEntry& other) {
                                           return equalNoCase(trimBlanks(other.section), name) &&
                                                  equalNoCase(trimBlanks(other.key), key);
                                       });
        if (again || !isValidSectionName(name) || !isValidKeyName(key))
            return keyByKey();
        const std::string value =
            holdsDroppedCharacters(entry.value) ? withoutLineBreaks(entry.value) : entry.value;
        Group& group = groupOf(name);
        if (group.section) {
            if (const auto k = findKey(*group.section, key)) {
                replaced.push_back({keys_[*k].valueBegin, valueEnd(keys_[*k]), value});
                continue;
            }
        }
        group.lines.push_back(newLines.emplace_back(std::string(key) + "=" + value + "\n"));
    }

    // Every change as a splice of the old text, in text order; at one offset a value comes
    // before new lines and the new sections come last, as in edit().
    struct Splice {
        std::size_t at;
        int order;         // 0 a value, 1 a section's new lines, 2 the new sections
        std::size_t which; // the value in `replaced`, or the group
    };
    std::vector<Splice> splices;
    for (std::size_t r = 0; r < replaced.size(); ++r)
        splices.push_back({replaced[r].begin, 0, r});
    bool anyNewSection = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].lines.empty())
            continue;
        if (groups[g].section)
            splices.push_back({sections_[*groups[g].section].appendAt, 1, g});
        else
            anyNewSection = true;
    }
    if (anyNewSection)
        splices.push_back({(*text_).size(), 2, 0});
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });

    const std::string_view eol = lineEnding();
    const auto putLines = [&](std::string& out, const Group& group) {
        for (const std::string_view lines : group.lines) {
            if (!crlf_) {
                out.append(lines);
                continue;
            }
            for (std::size_t pos = 0; pos < lines.size();) {
                const std::size_t end = lines.find('\n', pos);
                out.append(lines.substr(pos, end - pos)).append(eol);
                pos = end + 1;
            }
        }
    };
    std::size_t newSize = (*text_).size() + eol.size();
    for (const Group& group : groups) {
        newSize += group.name.size() + 2 + eol.size();
        for (const std::string_view lines : group.lines)
            newSize += lines.size() * (crlf_ ? 2 : 1);
    }
    for (const auto& value : replaced)
        newSize += value.value.size();
    Edit result;
    result.text_.reserve(newSize);
    std::size_t pos = 0;
    for (const Splice& s : splices) {
        result.text_.append(*text_, pos, s.at - pos);
        pos = s.at;
        if (s.order == 0) {
            result.text_.append(replaced[s.which].value);
            pos = replaced[s.which].end;
            continue;
        }
        // New lines start on a line of their own, also after a last line without a break.
        if (!result.text_.empty() && result.text_.back() != '\n' && result.text_.back() != '\r')
            result.text_.append(eol);
        if (s.order == 1) {
            putLines(result.text_, groups[s.which]);
            continue;
        }
        for (const Group& group : groups) {
            if (group.section || group.lines.empty())
                continue;
            result.text_.append("[").append(group.name).append("]").append(eol);
            putLines(result.text_, group);
        }
    }
    result.text_.append(*text_, pos, std::string::npos);
    // Every byte before the first splice is as it was; from there on the text moved.
    if (!splices.empty() && splices.front().at < result.text_.size())
        result.changed_.push_back({splices.front().at, result.text_.size() - splices.front().at});
    return result;
}

} // namespace tessarind::platform
