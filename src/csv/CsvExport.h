#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessarind::records {
class ProfileAccess;
}

namespace tessarind::csv {

// Every record of the three categories as CSV (RFC 4180, UTF-8 without a byte order mark):
// the header row, then one row per record, web sites first, every field quoted (a quotation
// mark inside doubled, nothing else changed, so that every byte reads back as it was), LF
// after every row. Each value as it reads back from the working copy.
//
// The text is handed to `sink` in pieces as it is made. Returns the number of records, or
// nothing when a category's record count is malformed; `sinkFailed` says whether the sink
// refused a piece (the rest was then not made).
std::optional<int> writeCsv(const records::ProfileAccess& profile,
                            const std::function<bool(std::string_view)>& sink, bool& sinkFailed);

// The same as one text; nothing when a record count is malformed.
struct ExportedRecords {
    std::string text;
    int records = 0;
};
std::optional<ExportedRecords> exportText(const records::ProfileAccess& profile);

enum class ExportOutcome {
    Written,
    MalformedStore, // a record count is not a count: nothing is written
    NoRecords,      // the working copy is not there (locked away): nothing is written
    WriteFailed,    // the file could not be written: any file of that name is as it was
    ProgramFile,    // the name is one of the program's own files: nothing is written
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::WriteFailed;
    int records = 0;
};

// Writes every record to `file`, owner-only (mode 0600) and whole or not at all. A file of
// the program folder's set (the store, the working copy, the encryptor) or the program
// itself is never replaced: plain text in the store's place would lose every record.
ExportResult exportToFile(const records::ProfileAccess& profile,
                          const std::filesystem::path& programFolder,
                          const std::filesystem::path& file);

} // namespace tessarind::csv
