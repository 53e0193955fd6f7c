#pragma once

#include "platform/IniDocument.h"
#include "records/AppendedRecords.h"
#include "records/Categories.h"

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
    UnknownColumns, // the header row is none we know: `columnsFound` holds its names, or
                    // nothing where none of them is a column name (no header row at all)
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
    // The file was no UTF-8 text and was read as Windows-1252.
    bool readAsWindows1252 = false;
};

// The records of a file to import, as the lines that add them after the records there are,
// all categories in one batch; or the reason why nothing is imported.
struct ImportPlan {
    ImportPlan() = default;
    ImportPlan(const ImportPlan&) = default;
    ImportPlan(ImportPlan&&) noexcept = default;
    ImportPlan& operator=(const ImportPlan&) = default;
    ImportPlan& operator=(ImportPlan&&) noexcept = default;
    // The writes hold every password of the file: they are wiped, not only freed.
    ~ImportPlan();

    ImportProblem problem = ImportProblem::None;
    int line = 0;
    RowFault fault = RowFault::UnclosedQuote;
    std::vector<std::string> columnsFound;
    platform::IniAppend writes;
    // The records the blocks of `writes` add, with their fingerprints, for Session::save().
    std::vector<records::AppendedRecord> records;
    ImportSummary summary;
};

// Works out the import of `fileText` (UTF-8, a byte order mark allowed; any text that is not
// UTF-8 is read as Windows-1252) over the records `profile` holds. A row lands in the
// category its group picks (categoryOfGroup), a note in the miscellaneous records, and one
// with a password never there. Either every row is imported or, for any problem, none.
ImportPlan planImport(std::string_view fileText, const records::ProfileAccess& profile);

// The whole file, or nothing when it cannot be read or is no plain file (a pipe, a device).
std::optional<std::string> readImportFile(const std::filesystem::path& file);

} // namespace tessarind::csv
