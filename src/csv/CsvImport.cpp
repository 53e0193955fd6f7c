#include "csv/CsvImport.h"

#include "csv/CsvColumns.h"
#include "csv/CsvLayout.h"
#include "csv/CsvReader.h"
#include "csv/GroupTab.h"
#include "csv/ImportedText.h"
#include "platform/AsciiCase.h"
#include "platform/SecretWipe.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordAppends.h"
#include "records/RecordCount.h"
#include "records/StoredValueText.h"
#include "records/Utf8.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>

namespace tessarind::csv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The address LastPass gives its secure notes.
constexpr std::string_view kNoteAddress = "http://sn";

std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// Adds `line` unless it is the last one listed: a row is named once, however many of its
// fields had the same thing done to them.
void note(std::vector<int>& lines, int line) {
    if (lines.empty() || lines.back() != line)
        lines.push_back(line);
}

// The host of a web address ("www.example.org" of "https://me@www.example.org:8080/login"),
// or the whole text when it names none.
std::string_view hostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return url;
    std::string_view host = url.substr(scheme + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    if (const std::size_t at = host.rfind('@'); at != std::string_view::npos)
        host = host.substr(at + 1);
    if (host.starts_with('[')) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host.empty() ? url : host;
}

// Where a row lands and what it holds, worked out field by field.
class Planner {
public:
    // The lines are given room for `fileSize` bytes of fields and the keys of `lineEnds`
    // rows beforehand, so that they are not moved as they grow; the line ends count those
    // inside quoted fields too, so the room asked for stays within a few times the file's own
    // size (a note of many lines needs one record's).
    Planner(CsvLayout layout, const std::array<int, records::kCategoryCount>& counts,
            std::size_t lineEnds, std::size_t fileSize)
        : layout_(std::move(layout)), counts_(counts) {
        for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
            const SourceColumn& source = layout_.columns[c];
            if (source.use == ColumnUse::RecordType)
                typeColumn_ = c;
            if (source.use != ColumnUse::Field)
                continue;
            if (source.column == Column::Group)
                groupColumn_ = c;
            else if (source.column == Column::Url)
                urlColumn_ = c;
            else if (source.column == Column::Password)
                passwordColumn_ = c;
        }
        std::size_t fieldsAtMost = 0;
        for (const records::CategoryDescription& category : records::categories())
            fieldsAtMost = std::max(fieldsAtMost, category.fields.size());
        values_.resize(fieldsAtMost);
        constexpr std::size_t kKeyBytes = 10; // "MIn12345=" and the line end
        appends_.reserve(fileSize + std::min(lineEnds, fileSize) * fieldsAtMost * kKeyBytes);
    }

    std::size_t columnCount() const { return layout_.columns.size(); }

    // The lines of one row, numbered after the records there are and those before it.
    void addRow(int line, std::span<const std::string_view> row) {
        const std::string_view address = urlColumn_ ? row[*urlColumn_] : std::string_view();
        // A secure note: Bitwarden names it by its type, LastPass by a made-up address.
        const bool note =
            (typeColumn_ && platform::equalNoCase(trimmed(row[*typeColumn_]), "note")) ||
            platform::equalNoCase(trimmed(address), kNoteAddress);
        const records::CategoryDescription* category =
            groupColumn_ ? &categoryOfGroup(row[*groupColumn_]) : &records::webCategory();
        if (note)
            category = &records::miscCategory();
        // The miscellaneous grid shows its fields unmasked: a password goes among the web
        // sites, whatever the group says.
        if (category == &records::miscCategory() && passwordColumn_ &&
            !row[*passwordColumn_].empty())
            category = &records::webCategory();
        const std::size_t index = records::categoryIndex(*category);
        const FieldPlaces& places = fieldPlaces(*category);
        for (std::string& value : values_)
            value.clear();
        extras_.clear();
        for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
            const SourceColumn& source = layout_.columns[c];
            std::string_view raw = row[c];
            if (raw.empty() || source.use == ColumnUse::Metadata ||
                source.use == ColumnUse::RecordType ||
                (source.use == ColumnUse::Field && source.column == Column::Group) ||
                (note && c == urlColumn_))
                continue;
            if (source.use == ColumnUse::Totp) {
                extras_.push_back({"TOTP: " + std::string(raw), &source.name, true});
                continue;
            }
            if (source.severalAddresses)
                raw = keepFurtherAddresses(raw, source.name);
            const std::optional<std::size_t> place =
                source.use == ColumnUse::Field ? places[static_cast<std::size_t>(source.column)]
                                               : std::nullopt;
            if (!place) {
                leftOut(source.name, index, line);
                continue;
            }
            values_[*place] = take(raw, line);
        }
        addExtrasToNotes(places, index, line);
        const auto title = places[static_cast<std::size_t>(Column::Title)];
        const auto url = places[static_cast<std::size_t>(Column::Url)];
        if (!layout_.ownExport && title && url && values_[*title].empty())
            values_[*title] = std::string(hostOf(values_[*url]));
        ++summary_.added[index];
        // A count that would pass the most a store can hold is refused at the end; no lines
        // are formed meanwhile, though the row's fields are still looked at for the summary.
        if (summary_.added[index] <= records::kMaxRecordCount - counts_[index])
            appends_.add(*category, counts_[index] + summary_.added[index],
                         std::span<const std::string>(values_).first(category->fields.size()));
    }

    // The lines of every row and the new counts; a problem when a category would hold more
    // records than a store can.
    ImportProblem finish() {
        const auto categories = records::categories();
        std::array<int, records::kCategoryCount> newCounts{};
        for (std::size_t i = 0; i < categories.size(); ++i) {
            if (summary_.added[i] > records::kMaxRecordCount - counts_[i])
                return ImportProblem::TooManyRecords;
            newCounts[i] = counts_[i] + summary_.added[i];
        }
        writes_ = appends_.takeBatch(newCounts);
        return ImportProblem::None;
    }

    platform::IniAppend& writes() { return writes_; }
    ImportSummary& summary() { return summary_; }

private:
    // What the notes are to keep besides their own text, and the column it came from.
    struct Extra {
        std::string text;
        const std::string* column;
        bool secondFactor; // a one-time-password secret: the user must not lose it
    };

    std::string take(std::string_view raw, int line) {
        ImportedText text = importedText(raw);
        if (text.lineBreaks)
            note(summary_.lineBreakLines, line);
        if (text.unstorable)
            note(summary_.unstorableLines, line);
        if (text.cut)
            note(summary_.cutLines, line);
        return std::move(text.value);
    }

    // The first of the addresses in `raw` (separated by commas or line breaks); the others
    // are kept for the notes.
    std::string_view keepFurtherAddresses(std::string_view raw, const std::string& column) {
        std::string_view first;
        for (std::size_t pos = 0; pos <= raw.size();) {
            const std::size_t end = std::min(raw.find_first_of(",\r\n", pos), raw.size());
            const std::string_view address = trimmed(raw.substr(pos, end - pos));
            if (!address.empty()) {
                if (first.empty())
                    first = address;
                else
                    extras_.push_back({"URL: " + std::string(address), &column, false});
            }
            pos = end + 1;
        }
        return first;
    }

    // Each extra that fits within a value joins the notes after a blank, a second factor
    // first; one that does not is named.
    void addExtrasToNotes(const FieldPlaces& places, std::size_t category, int line) {
        const auto notes = places[static_cast<std::size_t>(Column::Notes)];
        std::stable_partition(extras_.begin(), extras_.end(),
                              [](const Extra& extra) { return extra.secondFactor; });
        for (const Extra& extra : extras_) {
            std::string& text = values_[*notes];
            ImportedText joined = importedText(text.empty() ? extra.text : text + ' ' + extra.text);
            if (joined.cut) {
                leftOut(*extra.column, category, line);
                continue;
            }
            if (joined.lineBreaks)
                note(summary_.lineBreakLines, line);
            if (joined.unstorable)
                note(summary_.unstorableLines, line);
            text = std::move(joined.value);
        }
    }

    void leftOut(const std::string& column, std::size_t category, int line) {
        for (LeftOutColumn& entry : summary_.leftOut) {
            if (entry.column == column && entry.category == category) {
                note(entry.lines, line);
                return;
            }
        }
        summary_.leftOut.push_back({column, category, {line}});
    }

    CsvLayout layout_;
    std::array<int, records::kCategoryCount> counts_;
    std::optional<std::size_t> groupColumn_;
    std::optional<std::size_t> urlColumn_;
    std::optional<std::size_t> passwordColumn_;
    std::optional<std::size_t> typeColumn_;
    // The row being planned, field by field, and what its notes are to keep besides.
    std::vector<std::string> values_;
    std::vector<Extra> extras_;
    records::RecordAppends appends_;
    platform::IniAppend writes_;
    ImportSummary summary_;
};

ImportPlan refused(ImportProblem problem, int line = 0, RowFault fault = RowFault::UnclosedQuote) {
    ImportPlan plan;
    plan.problem = problem;
    plan.line = line;
    plan.fault = fault;
    return plan;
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
    const bool windows1252 = !records::isWellFormedUtf8(fileText);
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
    // The rows are planned as they are read; the first problem in the file drops the plan, so
    // that a file with one broken row imports nothing.
    std::optional<Planner> planner;
    ImportPlan problem;
    const CsvRead read = readCsv(fileText, [&](int line, std::span<const std::string_view> fields) {
        if (!planner) {
            const std::vector<std::string> header(fields.begin(), fields.end());
            std::optional<CsvLayout> layout = recognizeLayout(header);
            if (!layout) {
                problem = refused(ImportProblem::UnknownColumns);
                problem.columnsFound = header;
                return false;
            }
            planner.emplace(
                std::move(*layout), counts,
                static_cast<std::size_t>(std::count(fileText.begin(), fileText.end(), '\n')),
                fileText.size());
            return true;
        }
        if (fields.size() != planner->columnCount()) {
            problem = refused(ImportProblem::Malformed, line,
                              fields.size() < planner->columnCount() ? RowFault::TooFewFields
                                                                     : RowFault::TooManyFields);
            return false;
        }
        planner->addRow(line, fields);
        return true;
    });
    switch (read.error) {
    case CsvError::None:
        break;
    case CsvError::Stopped:
        return problem;
    case CsvError::MisplacedQuote:
        return refused(ImportProblem::Malformed, read.errorLine, RowFault::MisplacedQuote);
    case CsvError::UnclosedQuote:
        return refused(ImportProblem::Malformed, read.errorLine, RowFault::UnclosedQuote);
    case CsvError::OutOfMemory:
        return refused(ImportProblem::TooLarge);
    }
    if (!planner)
        return refused(ImportProblem::UnknownColumns);
    ImportPlan plan;
    plan.problem = planner->finish();
    if (plan.problem == ImportProblem::None) {
        plan.writes = std::move(planner->writes());
        plan.summary = std::move(planner->summary());
        plan.summary.readAsWindows1252 = windows1252;
    }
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
