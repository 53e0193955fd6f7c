#pragma once

#include "csv/CsvReader.h"

#include <string_view>

namespace tessarind::csv {

// Reads `text` as readCsv() does, but parses it on a thread of its own while `onRow` takes
// the rows on the calling thread, in the same order and with the same lines, so that the
// parsing of a large file and the work done with its rows overlap. `onRow` returning false
// stops both.
CsvRead parseAhead(std::string_view text, const CsvRowHandler& onRow);

} // namespace tessarind::csv
