#pragma once

#include "csv/CsvColumns.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessarind::csv {

// What one column of a file to import is to us.
enum class ColumnUse {
    Field,      // a column of ours: `column` says which
    Totp,       // a one-time-password secret, kept in the notes where there is one
    RecordType, // the kind of record ("login", "note"): a note is a miscellaneous record
    Metadata,   // bookkeeping of the program that wrote the file (a time, an icon): left out
                // quietly
    Unknown,    // data we have no place for: left out, and each row that holds some is named
};

struct SourceColumn {
    ColumnUse use = ColumnUse::Unknown;
    Column column = Column::Group;
    std::string name; // as the header row gives it
    // The column may hold several addresses, one after another.
    bool severalAddresses = false;
};

// How the columns of a recognised file map onto ours, one entry per header column.
struct CsvLayout {
    std::vector<SourceColumn> columns;
    // The file is one of our own exports: a record without a title keeps it empty, so that
    // the file reads back exactly. In any other file such a record is named by its address's
    // host, as browsers name their sites.
    bool ownExport = false;
};

// Recognises a header row by the names of its columns, compared without regard to ASCII case
// and to blanks: each field goes by a few names (a title by "title", "name" or "account"),
// and where a file has two names of one field the more usual one is taken. A file is a list
// of passwords when it has a password column and a title or an address column; nothing for
// any other.
std::optional<CsvLayout> recognizeLayout(std::span<const std::string> header);

// Whether any of the row's fields is a column name we know: a row without one is no header but
// a record (a file without a header row), whose fields must not be shown as column names.
bool namesAKnownColumn(std::span<const std::string> row);

} // namespace tessarind::csv
