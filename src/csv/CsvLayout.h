#pragma once

#include "csv/CsvColumns.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessarind::csv {

// What one column of a file to import is to us.
enum class ColumnUse {
    Field,    // a column of ours: `column` says which
    Metadata, // bookkeeping of the program that wrote the file (a time, an id): left out quietly
    Unknown,  // data we have no place for: left out, and each row that holds some is named
};

struct SourceColumn {
    ColumnUse use = ColumnUse::Unknown;
    Column column = Column::Group;
    std::string name; // as the header row gives it
};

// How the columns of a recognised file map onto ours, one entry per header column.
struct CsvLayout {
    std::vector<SourceColumn> columns;
    // The file has no title column (a browser's export names sites by their address): a
    // record's title is then its address's host.
    bool titleFromUrl = false;
};

// Recognises a header row by its first names: ours and every file with the six standard
// columns first, the Bitwarden export, and the two browser layouts `name,url,username,
// password,note` and `url,username,password,...`. Names are compared without regard to ASCII
// case and to the blanks around them. Columns after the recognised ones are matched by name;
// one of another name is Unknown. Nothing for any other header.
std::optional<CsvLayout> recognizeLayout(std::span<const std::string> header);

} // namespace tessarind::csv
