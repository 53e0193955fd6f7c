#include "csv/CsvExport.h"

#include "csv/BackgroundWrites.h"
#include "csv/CsvColumns.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/FileIdentity.h"
#include "platform/PendingReplacement.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/StoredValueText.h"
#include "records/Utf8.h"
#include "store/StoreFiles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace tessarind::csv {

namespace {

// The program itself and its help document, which share the folder with the store's files.
constexpr std::array<std::string_view, 2> kProgramOwnFiles{"Tessarind", "Tessarind.html"};

// A name as a disk that ignores case may store it: FAT and exFAT drop trailing dots and
// blanks, so "Tessarind.dat." lands as Tessarind.dat.
bool sameNameOnAnyDisk(std::string_view own, std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return platform::equalNoCase(own, name);
}

// Whether `file` is one of the program folder's files, which an export must not take; nothing
// when either name cannot be resolved, so that no file passes the guard unchecked. A file of
// the set may have other names than its own: the folder through a bind mount, the name in
// other case on a disk that ignores case, a hard link. So a name in the program folder (by
// its identity, not its path) that matches a file of the set without regard to case is
// refused, and so is any existing file that is one of them.
std::optional<bool> isProgramFile(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& file) {
    std::error_code folderError;
    std::error_code fileError;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(programFolder, folderError);
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, fileError);
    if (folderError || fileError)
        return std::nullopt;
    const store::StoreFiles files(folder);
    // The pending replacements too: the next save or start removes a file of that name.
    std::vector<std::filesystem::path> own{files.store,
                                           files.workingCopy,
                                           files.parkedEncryptor,
                                           files.runningEncryptor,
                                           files.lastChangeNotice,
                                           platform::pendingReplacementPath(files.store),
                                           platform::pendingReplacementPath(files.workingCopy)};
    for (std::string_view name : kProgramOwnFiles)
        own.push_back(folder / name);
    if (std::find(own.begin(), own.end(), target) != own.end())
        return true;

    platform::FileIdentity folderIdentity;
    platform::FileIdentity targetFolderIdentity;
    if (platform::identityOf(folder, folderIdentity) != platform::IdentityLookup::Found)
        return std::nullopt;
    const platform::IdentityLookup targetFolder =
        platform::identityOf(target.parent_path(), targetFolderIdentity);
    if (targetFolder == platform::IdentityLookup::Failed)
        return std::nullopt;
    if (targetFolder == platform::IdentityLookup::Found &&
        platform::sameFile(folderIdentity, targetFolderIdentity) &&
        std::any_of(own.begin(), own.end(), [&](const std::filesystem::path& name) {
            return sameNameOnAnyDisk(name.filename().native(), target.filename().native());
        }))
        return true;

    platform::FileIdentity targetIdentity;
    const platform::IdentityLookup existing = platform::identityOf(target, targetIdentity);
    if (existing == platform::IdentityLookup::Failed)
        return std::nullopt;
    if (existing == platform::IdentityLookup::Missing)
        return false;
    return std::any_of(own.begin(), own.end(), [&](const std::filesystem::path& name) {
        platform::FileIdentity identity;
        return platform::identityOf(name, identity) == platform::IdentityLookup::Found &&
               platform::sameFile(identity, targetIdentity);
    });
}

// A category's cells as the record layer reads them (each value of records 1 to the count as
// text, cut to 255 characters, empty where a key is missing), pointing into the working copy,
// or into `decoded` for a value stored in the Windows code page.
struct CategoryCells {
    int count = 0;
    std::vector<std::string_view> cells; // record after record, fields in column order
    // Each text on its own, so that neither growing the list nor moving the cells moves it.
    std::vector<std::unique_ptr<const std::string>> decoded;
};

// The field and record that `key` names in `category` ("SN12": the first field, record 12),
// compared as every lookup compares keys: without regard to ASCII case, the number in
// decimal without leading zeros. Nothing for any other key.
std::optional<std::size_t> cellOf(const records::CategoryDescription& category, int count,
                                  std::string_view key) {
    std::size_t digits = 0;
    while (digits < key.size() && (key[digits] < '0' || key[digits] > '9'))
        ++digits;
    if (digits == key.size() || digits == 0 || key[digits] == '0')
        return std::nullopt;
    int record = 0;
    const char* end = key.data() + key.size();
    const auto [stop, error] = std::from_chars(key.data() + digits, end, record);
    if (error != std::errc{} || stop != end || record < 1 || record > count)
        return std::nullopt;
    const std::string_view prefix = key.substr(0, digits);
    for (std::size_t field = 0; field < category.fields.size(); ++field) {
        const std::string_view wanted = category.fields[field].prefix;
        if (wanted.size() == prefix.size() &&
            std::equal(wanted.begin(), wanted.end(), prefix.begin(), [](char a, char b) {
                const auto lower = [](char x) {
                    return x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x;
                };
                return lower(a) == lower(b);
            }))
            return static_cast<std::size_t>(record - 1) * category.fields.size() + field;
    }
    return std::nullopt;
}

// Whether `value` is its own cell: ASCII of at most 255 characters, as most values are,
// checked eight bytes at a time.
bool isShortAscii(std::string_view value) {
    if (value.size() > records::kMaxValueCharacters)
        return false;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::uint64_t high = 0;
    std::size_t pos = 0;
    for (; pos + 8 <= value.size(); pos += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, value.data() + pos, 8);
        high |= word;
    }
    for (; pos < value.size(); ++pos)
        high |= static_cast<unsigned char>(value[pos]);
    return (high & kHighBits) == 0;
}

// One pass over the category's section instead of a lookup per cell: an export reads every
// record of every category.
std::optional<CategoryCells> readCells(const records::ProfileAccess& profile,
                                       const records::CategoryDescription& category) {
    const std::optional<int> count = records::readRecordCount(profile, category);
    if (!count)
        return std::nullopt;
    CategoryCells read;
    read.count = *count;
    read.cells.resize(static_cast<std::size_t>(*count) * category.fields.size());
    profile.forEachStoredValue(category.section, [&](std::string_view key, std::string_view value) {
        if (const std::optional<std::size_t> cell = cellOf(category, *count, key)) {
            if (isShortAscii(value)) {
                read.cells[*cell] = value;
                return;
            }
            std::string_view text = value;
            if (!records::isWellFormedUtf8(value)) {
                text = *read.decoded.emplace_back(
                    std::make_unique<const std::string>(records::storedValueText(value)));
            }
            read.cells[*cell] =
                text.substr(0, records::utf8PrefixLength(text, records::kMaxValueCharacters));
        }
    });
    return read;
}

// The most bytes one field can take in the file: 255 characters of up to four bytes, each
// byte a quotation mark that is doubled, the two quotes around and the comma or line end.
constexpr std::size_t kMostFieldBytes = records::kMaxValueCharacters * 4 * 2 + 3;
constexpr std::size_t kMostRowBytes = kColumnCount * kMostFieldBytes;
// The file is made in pieces of this size, each handed on when full: a piece stays in the
// caches, and the disk can take one while the next is made.
constexpr std::size_t kPieceBytes = 1 << 18;

// Whether one of the eight bytes of `word` is a quotation mark: a byte equal to it is a zero
// byte of x, and (x - 0x01..) & ~x & 0x80.. is not zero exactly when x has one.
constexpr bool holdsQuote(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>('"'));
    return ((x - kOnes) & ~x & (kOnes << 7U)) != 0;
}

// `value` quoted, at `out`, which has room for it; returns the end. Most values are short and
// hold no quote: they go over eight bytes at a time, and the bytes from the first word with
// a quote on one by one, each quote doubled.
char* putQuoted(char* out, std::string_view value) {
    *out++ = '"';
    const char* from = value.data();
    std::size_t left = value.size();
    for (; left >= 8; left -= 8, from += 8, out += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, 8);
        if (holdsQuote(word))
            break;
        std::memcpy(out, &word, 8);
    }
    for (; left > 0; --left) {
        const char c = *from++;
        *out++ = c;
        if (c == '"')
            *out++ = '"';
    }
    *out++ = '"';
    return out;
}

// Makes the file piece by piece and hands each piece to `sink`; false as soon as the sink
// refuses one.
class PieceWriter {
public:
    explicit PieceWriter(const std::function<bool(std::string_view)>& sink)
        : sink_(sink), piece_(new char[kPieceBytes]) {}

    // Room for one more row, handing on what there is when the piece is too full for it.
    bool roomForRow() {
        if (used_ + kMostRowBytes <= kPieceBytes)
            return true;
        return handOn();
    }
    // One field of the row; `last` ends the row with a line end instead of a comma.
    void field(std::string_view value, bool last) {
        char* const end = putQuoted(piece_.get() + used_, value);
        *end = last ? '\n' : ',';
        used_ = static_cast<std::size_t>(end + 1 - piece_.get());
    }
    bool handOn() {
        const bool ok = used_ == 0 || sink_(std::string_view(piece_.get(), used_));
        used_ = 0;
        return ok;
    }

private:
    const std::function<bool(std::string_view)>& sink_;
    std::unique_ptr<char[]> piece_;
    std::size_t used_ = 0;
};

} // namespace

std::optional<int> writeCsv(const records::ProfileAccess& profile,
                            const std::function<bool(std::string_view)>& sink, bool& sinkFailed) {
    sinkFailed = false;
    const auto batch = profile.readBatch();
    std::vector<CategoryCells> all;
    for (const records::CategoryDescription& category : records::categories()) {
        std::optional<CategoryCells> read = readCells(profile, category);
        if (!read)
            return std::nullopt;
        all.push_back(std::move(*read));
    }
    PieceWriter writer(sink);
    for (const Column column : kColumns)
        writer.field(columnName(column), column == kColumns.back());
    int records = 0;
    const auto categories = records::categories();
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const records::CategoryDescription& category = categories[c];
        const FieldPlaces& places = fieldPlaces(category);
        const std::string_view group = groupName(category);
        const std::size_t columns = category.fields.size();
        const std::vector<std::string_view>& cells = all[c].cells;
        // Each column's field as a plain number (columns for none), looked up once a
        // category rather than once a cell.
        std::array<std::size_t, kColumnCount> fieldOfColumn{};
        for (std::size_t column = 0; column < kColumnCount; ++column)
            fieldOfColumn[column] = places[column].value_or(columns);
        for (int record = 0; record < all[c].count; ++record) {
            if (!writer.roomForRow()) {
                sinkFailed = true;
                return records;
            }
            const std::size_t first = static_cast<std::size_t>(record) * columns;
            writer.field(group, false);
            for (std::size_t column = 1; column < kColumnCount; ++column) {
                const std::size_t field = fieldOfColumn[column];
                writer.field(field < columns ? cells[first + field] : std::string_view(),
                             column + 1 == kColumnCount);
            }
        }
        records += all[c].count;
    }
    sinkFailed = !writer.handOn();
    return records;
}

std::optional<ExportedRecords> exportText(const records::ProfileAccess& profile) {
    ExportedRecords exported;
    bool sinkFailed = false;
    const std::optional<int> records = writeCsv(
        profile,
        [&exported](std::string_view piece) {
            exported.text.append(piece);
            return true;
        },
        sinkFailed);
    if (!records)
        return std::nullopt;
    exported.records = *records;
    return exported;
}

ExportResult exportToFile(const records::ProfileAccess& profile,
                          const std::filesystem::path& programFolder,
                          const std::filesystem::path& file) {
    // A missing working copy reads as empty: written out, it would replace the user's file
    // with a header alone.
    if (!profile.workingCopyExists())
        return {.outcome = ExportOutcome::NoRecords, .records = 0};
    const std::optional<bool> programFile = isProgramFile(programFolder, file);
    if (!programFile)
        return {.outcome = ExportOutcome::WriteFailed, .records = 0};
    if (*programFile)
        return {.outcome = ExportOutcome::ProgramFile, .records = 0};
    // Written whole under another name, flushed, then renamed over the file: a failure
    // leaves any file of that name as it was.
    platform::PendingReplacement replacement(file, platform::PendingReplacement::UnusedName{});
    if (!replacement.isOpen())
        return {.outcome = ExportOutcome::WriteFailed, .records = 0};
    bool sinkFailed = false;
    std::optional<int> records;
    {
        // The pieces are written while the next ones are made.
        BackgroundWrites writes(replacement);
        records = writeCsv(
            profile, [&writes](std::string_view piece) { return writes.write(piece); }, sinkFailed);
        if (records && !writes.finish())
            sinkFailed = true;
    }
    if (!records)
        return {.outcome = ExportOutcome::MalformedStore, .records = 0};
    if (sinkFailed)
        return {.outcome = ExportOutcome::WriteFailed, .records = 0};
    // A folder flush that fails after the rename leaves the file written, only less sure to
    // outlast a power cut: that is an export, not a failure.
    if (!replacement.commit() && !replacement.replaced())
        return {.outcome = ExportOutcome::WriteFailed, .records = 0};
    return {.outcome = ExportOutcome::Written, .records = *records};
}

} // namespace tessarind::csv
