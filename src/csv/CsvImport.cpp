#include "csv/CsvImport.h"

#include "csv/CsvColumns.h"
#include "csv/CsvLayout.h"
#include "csv/CsvReader.h"
#include "csv/ImportedText.h"
#include "csv/ReleaseInBackground.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>

namespace tessarind::csv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

class Planner {
public:
    // The writes are sized beforehand for `lineEnds` rows, so that they are not moved as they
    // grow; the line ends count those inside quoted fields too, so the room asked for stays
    // within a few times the file's own size (a note of many lines needs one record's).
    Planner(CsvLayout layout, const std::array<int, records::kCategoryCount>& counts,
            std::size_t lineEnds, std::size_t fileSize)
        : layout_(std::move(layout)), counts_(counts) {
        for (const SourceColumn& source : layout_.columns) {
            if (source.use == ColumnUse::Field && source.column == Column::Group)
                groupColumn_ = static_cast<std::size_t>(&source - layout_.columns.data());
        }
        std::size_t fieldsAtMost = 0;
        for (const records::CategoryDescription& category : records::categories())
            fieldsAtMost = std::max(fieldsAtMost, category.fields.size());
        constexpr std::size_t kRoomPerFileByte = 4;
        const std::size_t entries = std::min(
            lineEnds * fieldsAtMost, fileSize * kRoomPerFileByte / sizeof(platform::IniEntry));
        writes_.reserve(entries + records::kCategoryCount);
    }

    std::size_t columnCount() const { return layout_.columns.size(); }

    // The key writes of one row, numbered after the records there are and those before it.
    void addRow(int line, std::span<const std::string_view> row) {
        const records::CategoryDescription* category = nullptr;
        if (groupColumn_)
            category = categoryByGroup(row[*groupColumn_]);
        if (category == nullptr)
            category = &records::webCategory();
        const std::size_t index = records::categoryIndex(*category);
        const FieldPlaces& places = fieldPlaces(*category);
        ++summary_.added[index];
        // A count that would pass the most a store can hold is refused at the end; the keys
        // are not formed meanwhile, though the row's fields are still looked at for the
        // summary.
        const int record = counts_[index] + summary_.added[index];
        std::span<platform::IniEntry> fields;
        if (summary_.added[index] <= records::kMaxRecordCount - counts_[index])
            fields = records::appendRecord(writes_, *category, record);
        for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
            const SourceColumn& source = layout_.columns[c];
            if (source.use == ColumnUse::Metadata ||
                (source.use == ColumnUse::Field && source.column == Column::Group))
                continue;
            const std::optional<std::size_t> place =
                source.use == ColumnUse::Field ? places[static_cast<std::size_t>(source.column)]
                                               : std::nullopt;
            if (!place) {
                if (!row[c].empty())
                    leftOut(source.name, index, line);
                continue;
            }
            std::string value = take(row[c], line);
            if (!fields.empty())
                fields[*place].value = std::move(value);
        }
        if (layout_.titleFromUrl && !fields.empty()) {
            const auto title = places[static_cast<std::size_t>(Column::Title)];
            const auto url = places[static_cast<std::size_t>(Column::Url)];
            if (title && url && fields[*title].value.empty())
                fields[*title].value = std::string(hostOf(fields[*url].value));
        }
    }

    // The writes of every row and the new counts; a problem when a category would hold more
    // records than a store can.
    ImportProblem finish() {
        const auto categories = records::categories();
        for (std::size_t i = 0; i < categories.size(); ++i) {
            if (summary_.added[i] > records::kMaxRecordCount - counts_[i])
                return ImportProblem::TooManyRecords;
        }
        for (std::size_t i = 0; i < categories.size(); ++i) {
            if (summary_.added[i] > 0)
                writes_.push_back(
                    records::recordCountWrite(categories[i], counts_[i] + summary_.added[i]));
        }
        return ImportProblem::None;
    }

    records::KeyWrites& writes() { return writes_; }
    ImportSummary& summary() { return summary_; }

private:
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
    records::KeyWrites writes_;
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
    releaseInBackground(std::move(writes));
}

ImportPlan planImport(std::string_view fileText, const records::ProfileAccess& profile) {
    if (fileText.starts_with(kByteOrderMark))
        fileText.remove_prefix(kByteOrderMark.size());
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
