#pragma once

#include "records/Categories.h"
#include "records/RecordEdits.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {
class ProfileAccess;
}

namespace tessarind::csv {

enum class ImportProblem {
    None,
    Malformed,      // the file is no well-formed CSV: `line` and `fault` say where and why
    UnknownColumns, // the header row is none we know: `columnsFound` holds its names
    TooManyRecords, // a category would hold more records than a store can
    MalformedStore, // a record count of the working copy is not a count
    NoRecords,      // the working copy is not there (locked away)
    TooLarge,       // the file does not fit in memory
};

enum class RowFault { UnclosedQuote, MisplacedQuote, TooFewFields, TooManyFields };

// A field that the import leaves out: the column (as the file names it) that the rows of one
// category have no place for, and the lines of the rows that held something in it.
struct LeftOutColumn {
    std::string column;
    std::size_t category = 0; // in tab order
    std::vector<int> lines;
};

// What an import did besides adding records, by the line each row begins on.
struct ImportSummary {
    std::array<int, records::kCategoryCount> added{}; // records per category, in tab order
    std::vector<int> lineBreakLines;
    std::vector<int> unstorableLines;
    std::vector<int> cutLines;
    std::vector<LeftOutColumn> leftOut;
};

// The records of a file to import, as the key writes that add them after the records there
// are, all categories in one batch; or the reason why nothing is imported.
struct ImportPlan {
    ImportPlan() = default;
    ImportPlan(const ImportPlan&) = default;
    ImportPlan(ImportPlan&&) noexcept = default;
    ImportPlan& operator=(const ImportPlan&) = default;
    ImportPlan& operator=(ImportPlan&&) noexcept = default;
    // A large plan's writes are freed off the caller's thread (see releaseInBackground).
    ~ImportPlan();

    ImportProblem problem = ImportProblem::None;
    int line = 0;
    RowFault fault = RowFault::UnclosedQuote;
    std::vector<std::string> columnsFound;
    records::KeyWrites writes;
    ImportSummary summary;
};

// Works out the import of `fileText` (UTF-8, a byte order mark allowed) over the records
// `profile` holds. Rows land in the category their Group names, every other row among the
// web sites. Either every row is imported or, for any problem, none.
ImportPlan planImport(std::string_view fileText, const records::ProfileAccess& profile);

// The whole file, or nothing when it cannot be read or is no plain file (a pipe, a device).
std::optional<std::string> readImportFile(const std::filesystem::path& file);

} // namespace tessarind::csv
