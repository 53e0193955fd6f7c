#pragma once

#include <functional>
#include <span>
#include <string_view>

namespace tessarind::csv {

enum class CsvError {
    None,
    // A quotation mark where RFC 4180 allows none: inside an unquoted field, or after a
    // closing one with no comma or line end following.
    MisplacedQuote,
    // A quoted field that runs to the end of the file.
    UnclosedQuote,
    // The parser, or the row handler (a std::bad_alloc), ran out of memory.
    OutOfMemory,
    // The row handler asked to stop.
    Stopped,
};

struct CsvRead {
    CsvError error = CsvError::None;
    // The line of the error: where the misplaced quote is, or where the row that holds the
    // unclosed quote begins.
    int errorLine = 0;
};

// Takes one row: the line it begins on (from 1) and its fields as they stand in the file,
// quotes taken off. The fields are valid during the call only. False stops the reading; so
// does a std::bad_alloc, read as CsvError::OutOfMemory, while any other exception is thrown
// on from readCsv once the parser has returned.
using CsvRowHandler = std::function<bool(int line, std::span<const std::string_view> fields)>;

// Reads CSV text strictly, by RFC 4180, with libcsv, handing each row on as it ends. Blanks
// around fields are part of them. Rows end at an unquoted LF, CRLF or CR; empty lines are no
// rows. A line is counted at each LF, CRLF or CR, inside a quoted field too, so that line
// numbers match what an editor shows.
CsvRead readCsv(std::string_view text, const CsvRowHandler& onRow);

// The same on the calling thread alone, whatever the text's size, its first line counted as
// `firstLine`: for a part of a text (see RowCuts.h) read on a thread of its own.
CsvRead readCsvHere(std::string_view text, int firstLine, const CsvRowHandler& onRow);

} // namespace tessarind::csv
