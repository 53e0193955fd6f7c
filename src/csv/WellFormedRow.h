#pragma once

#include "csv/CsvRows.h"

#include <string_view>

namespace tessarind::csv {

// Reads `text` (line `line` of the file, its line end taken off) as one whole row, adding it
// to `batch` as the parser would: true when every field is either unquoted with no
// quote in it, or quoted with its quotes doubled and followed by a comma or the line's end.
// For anything else (a quote out of place, a quoted field that runs on past the line) it adds
// nothing and returns false, and the parser reads the line.
bool takeWellFormedRow(std::string_view text, int line, RowBatch& batch);

} // namespace tessarind::csv
