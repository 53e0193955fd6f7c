#include "csv/CsvImport.h"

#include "csv/CsvColumns.h"
#include "csv/CsvLayout.h"
#include "csv/CsvReader.h"
#include "csv/LineEnds.h"
#include "csv/RowCuts.h"
#include "csv/RowPlanner.h"
#include "platform/SecretWipe.h"
#include "platform/UsableCores.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordAppends.h"
#include "records/RecordCount.h"
#include "records/RecordEdits.h"
#include "records/StoredValueText.h"
#include "records/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace tessarind::csv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Whether `text` is UTF-8: most files are ASCII for most of their length, which is checked
// eight bytes at a time up to the first byte that is not.
bool isUtf8Text(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t ascii = 0;
    for (; ascii + 8 <= text.size(); ascii += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + ascii, 8);
        if ((word & kHighBits) != 0)
            break;
    }
    return records::isWellFormedUtf8(text.substr(ascii));
}

// Where the header row ends: after the first line end, past any empty lines before it,
// with an even number of quotes before it (a quoted name may hold a line break).
std::size_t headerEnd(std::string_view text) {
    std::size_t pos = text.find_first_not_of("\r\n");
    if (pos == std::string_view::npos)
        return text.size();
    std::size_t quotes = 0;
    LineEnds lineEnds(text);
    while (pos < text.size()) {
        const std::size_t end = lineEnds.after(pos);
        quotes += static_cast<std::size_t>(std::count(text.begin() + pos, text.begin() + end, '"'));
        pos = end;
        if (quotes % 2 == 0)
            break;
    }
    return pos;
}

// Adds what one part's rows did, its lines `lines` after those of the file, to what the
// parts before it did.
void addSummary(ImportSummary& all, const ImportSummary& part, int lines) {
    for (std::size_t i = 0; i < all.added.size(); ++i)
        all.added[i] += part.added[i];
    const auto append = [lines](std::vector<int>& to, const std::vector<int>& from) {
        for (const int line : from)
            to.push_back(line + lines);
    };
    append(all.lineBreakLines, part.lineBreakLines);
    append(all.unstorableLines, part.unstorableLines);
    append(all.cutLines, part.cutLines);
    for (const LeftOutColumn& column : part.leftOut) {
        auto same =
            std::find_if(all.leftOut.begin(), all.leftOut.end(), [&](const LeftOutColumn& other) {
                return other.column == column.column && other.category == column.category;
            });
        if (same == all.leftOut.end())
            same = all.leftOut.insert(all.leftOut.end(), {column.column, column.category, {}});
        append(same->lines, column.lines);
    }
}

// One part of the file's rows, read and planned on a thread of its own. Its lines are
// counted from 1; where they lie in the file is known once the parts before it are counted.
struct PartPlan {
    explicit PartPlan(std::string_view part, const CsvLayout& layout)
        : text(part), planner(layout, part) {}

    std::string_view text;
    RowPlanner planner;
    CsvRead read;
    int lines = 0;
    // The records there are before this part's, per category, and this part's lines.
    std::array<int, records::kCategoryCount> before{};
    records::RecordAppends appends;
    // A step of this part ran out of memory: the file does not fit.
    bool outOfMemory = false;

    void plan() {
        read = readCsvHere(text, 1, [this](int line, std::span<const std::string_view> row) {
            return planner.addRow(line, row);
        });
        lines = linesOf(text);
    }
};

// Runs `work` for every part, each on a thread of its own while the calling thread waits (a
// single part, a small file's, is worked on here); a part whose thread cannot be started is
// worked on here too. False when a part ran out of memory (no exception leaves a thread).
template <typename Work>
bool forEachPartAtOnce(std::vector<std::unique_ptr<PartPlan>>& parts, const Work& work) {
    const auto guarded = [&work](PartPlan& part) noexcept {
        try {
            work(part);
        } catch (const std::bad_alloc&) {
            part.outOfMemory = true;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts.size());
    for (const std::unique_ptr<PartPlan>& part : parts) {
        try {
            if (parts.size() > 1)
                threads.emplace_back([&guarded, &part = *part] { guarded(part); });
            else
                guarded(*part);
        } catch (const std::system_error&) {
            guarded(*part);
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    return std::none_of(parts.begin(), parts.end(),
                        [](const std::unique_ptr<PartPlan>& part) { return part->outOfMemory; });
}

ImportPlan refused(ImportProblem problem, int line = 0, RowFault fault = RowFault::UnclosedQuote) {
    ImportPlan plan;
    plan.problem = problem;
    plan.line = line;
    plan.fault = fault;
    return plan;
}

// The plan of a file whose reading failed.
ImportPlan refusedFor(const CsvRead& read) {
    switch (read.error) {
    case CsvError::MisplacedQuote:
        return refused(ImportProblem::Malformed, read.errorLine, RowFault::MisplacedQuote);
    case CsvError::UnclosedQuote:
        return refused(ImportProblem::Malformed, read.errorLine, RowFault::UnclosedQuote);
    case CsvError::OutOfMemory:
    case CsvError::Stopped:
    case CsvError::None:
        break;
    }
    return refused(ImportProblem::TooLarge);
}

} // namespace

ImportPlan::~ImportPlan() {
    records::wipeBatch(writes);
}

ImportPlan planImport(std::string_view fileText, const records::ProfileAccess& profile) {
    if (fileText.starts_with(kByteOrderMark))
        fileText.remove_prefix(kByteOrderMark.size());
    // What a spreadsheet on Windows saves: every byte one character.
    std::string decoded;
    const bool windows1252 = !isUtf8Text(fileText);
    if (windows1252) {
        decoded = records::storedValueText(fileText);
        fileText = decoded;
    }
    const struct Wipe {
        std::string& text;
        ~Wipe() { platform::wipeString(text); }
    } wipeDecoded{decoded};
    // A missing working copy reads as empty, with counts of 0 that are not the records'.
    if (!profile.workingCopyExists())
        return refused(ImportProblem::NoRecords);
    std::array<int, records::kCategoryCount> counts{};
    {
        const auto batch = profile.readBatch();
        const auto categories = records::categories();
        for (std::size_t i = 0; i < categories.size(); ++i) {
            const std::optional<int> count = records::readRecordCount(profile, categories[i]);
            if (!count)
                return refused(ImportProblem::MalformedStore);
            counts[i] = *count;
        }
    }
    // The header row says what each column is; the rows after it are read and planned in
    // parts, side by side. The first problem in the file drops the plan, so that a file with
    // one broken row imports nothing.
    const std::string_view headerText = fileText.substr(0, headerEnd(fileText));
    std::vector<std::string> header;
    const CsvRead headerRead =
        readCsvHere(headerText, 1, [&header](int, std::span<const std::string_view> fields) {
            header.assign(fields.begin(), fields.end());
            return true;
        });
    if (headerRead.error != CsvError::None)
        return refusedFor(headerRead);
    if (header.empty())
        return refused(ImportProblem::UnknownColumns);
    const std::optional<CsvLayout> layout = recognizeLayout(header);
    if (!layout) {
        ImportPlan unknown = refused(ImportProblem::UnknownColumns);
        // A first row that names no column we know is a record, passwords and all: its fields
        // are never shown as the columns found.
        if (namesAKnownColumn(header))
            unknown.columnsFound = header;
        for (std::string& field : header)
            platform::wipeString(field);
        return unknown;
    }
    std::vector<std::unique_ptr<PartPlan>> parts;
    // The calling thread only waits meanwhile: a part for every core.
    const std::string_view rows = fileText.substr(headerText.size());
    for (const std::string_view text :
         partsOfWholeRows(rows, partsFor(rows.size(), platform::usableCores())))
        parts.push_back(std::make_unique<PartPlan>(text, *layout));
    if (!forEachPartAtOnce(parts, [](PartPlan& part) { part.plan(); }))
        return refused(ImportProblem::TooLarge);
    ImportSummary summary;
    int linesBefore = linesOf(headerText);
    for (const std::unique_ptr<PartPlan>& part : parts) {
        if (const auto& fault = part->planner.fault())
            return refused(ImportProblem::Malformed, fault->line + linesBefore, fault->fault);
        if (part->read.error != CsvError::None) {
            CsvRead read = part->read;
            read.errorLine += linesBefore;
            return refusedFor(read);
        }
        addSummary(summary, part->planner.summary(), linesBefore);
        linesBefore += part->lines;
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (summary.added[i] > records::kMaxRecordCount - counts[i])
            return refused(ImportProblem::TooManyRecords);
    }
    // The records of each part are numbered after those of the parts before it; the parts
    // form their lines side by side.
    std::array<int, records::kCategoryCount> numbered = counts;
    for (const std::unique_ptr<PartPlan>& part : parts) {
        part->before = numbered;
        for (std::size_t i = 0; i < numbered.size(); ++i)
            numbered[i] += part->planner.summary().added[i];
    }
    if (!forEachPartAtOnce(
            parts, [](PartPlan& part) { part.planner.formLines(part.before, part.appends); }))
        return refused(ImportProblem::TooLarge);
    ImportPlan plan;
    for (const std::unique_ptr<PartPlan>& part : parts)
        part->appends.moveInto(plan.writes, plan.records);
    const auto categories = records::categories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (summary.added[i] > 0)
            plan.writes.entries.push_back(records::recordCountWrite(categories[i], numbered[i]));
    }
    plan.summary = std::move(summary);
    plan.summary.readAsWindows1252 = windows1252;
    return plan;
}

std::optional<std::string> readImportFile(const std::filesystem::path& file) {
    // Only a plain file is read: a named pipe would keep the window waiting for a writer (and
    // no lock could strike meanwhile), and a device such as /dev/zero never ends.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size))
        return std::nullopt;
    // A file that grew meanwhile is read to its end.
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return text;
}

} // namespace tessarind::csv
