#pragma once

#include "csv/CsvReader.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::csv {

// Rows as the parser ends them: their fields' bytes end to end, where each field ends, and
// each row's line and number of fields. Whole rows only.
struct RowBatch {
    struct Row {
        int line;
        std::size_t fields;
    };
    std::string bytes;
    std::vector<std::size_t> fieldEnds;
    std::vector<Row> rows;

    void clear() {
        bytes.clear();
        fieldEnds.clear();
        rows.clear();
    }

    // Hands each row to `onRow` in order, as readCsv() does; false when `onRow` stopped.
    // `line` is the line of the row last handed on, also when `onRow` threw.
    bool handOn(const CsvRowHandler& onRow, std::vector<std::string_view>& fields,
                int& line) const {
        const std::string_view all(bytes);
        std::size_t field = 0;
        std::size_t begin = 0;
        for (const Row& row : rows) {
            fields.clear();
            for (std::size_t i = 0; i < row.fields; ++i, ++field) {
                fields.push_back(all.substr(begin, fieldEnds[field] - begin));
                begin = fieldEnds[field];
            }
            line = row.line;
            if (!onRow(row.line, fields))
                return false;
        }
        return true;
    }
};

// Called after each row has been added to the batch being filled: returns the batch to fill
// from then on (the same one, or another), or null to stop the reading.
using RowEnded = std::function<RowBatch*(RowBatch& filled)>;

// How rows are read: well-formed one-line rows by a quick scan and everything else by the
// parser, or every row by the parser (to compare the two).
enum class RowScan { WellFormedFirst, ParserOnly };

// Reads CSV text as readCsv() does, adding the rows to `first` and whatever batches
// `rowEnded` hands back; the text's first line is counted as `firstLine`.
CsvRead parseRows(std::string_view text, RowBatch& first, const RowEnded& rowEnded,
                  int firstLine = 1, RowScan scan = RowScan::WellFormedFirst);

} // namespace tessarind::csv
