#pragma once

#include "csv/CsvImport.h"
#include "csv/CsvLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {
class RecordAppends;
}

namespace tessarind::csv {

// The rows of one part of a file to import, each worked out as the category it lands in and
// its fields' values, in file order; their record numbers follow once the rows of the parts
// before it are known. A row lands in the category its group picks, a note among the
// miscellaneous records and one with a password never there; TOTP secrets and further
// addresses join the notes where they fit.
class RowPlanner {
public:
    // For the rows of `text`, a part of the file after its header row.
    RowPlanner(const CsvLayout& layout, std::string_view text);
    RowPlanner(const RowPlanner&) = delete;
    RowPlanner& operator=(const RowPlanner&) = delete;
    // The planned values hold the file's passwords: they are wiped, not only freed.
    ~RowPlanner();

    // Plans one row; false, with its fault kept, for a row of another number of fields than
    // the header's.
    bool addRow(int line, std::span<const std::string_view> row);

    struct Fault {
        int line;
        RowFault fault;
    };
    const std::optional<Fault>& fault() const { return fault_; }
    // The rows per category and what was changed or left out on the way.
    const ImportSummary& summary() const { return summary_; }

    // Adds the lines of every row to `appends`, the rows of each category numbered after the
    // `before` records there are.
    void formLines(const std::array<int, records::kCategoryCount>& before,
                   records::RecordAppends& appends) const;

private:
    // What the notes are to keep besides their own text, and the column it came from.
    struct Extra {
        std::string text;
        const std::string* column;
        bool secondFactor; // a one-time-password secret: the user must not lose it
    };

    const records::CategoryDescription& categoryOf(std::span<const std::string_view> row) const;
    // Makes `raw` storable as `value`, noting what that took.
    void take(std::string_view raw, int line, std::string& value);
    std::string_view keepFurtherAddresses(std::string_view raw, const std::string& column);
    void addExtrasToNotes(const FieldPlaces& places, std::size_t category, int line);
    void leftOut(const std::string& column, std::size_t category, int line);

    const CsvLayout& layout_;
    std::string_view text_;
    std::optional<std::size_t> groupColumn_;
    std::optional<std::size_t> urlColumn_;
    std::optional<std::size_t> passwordColumn_;
    std::optional<std::size_t> typeColumn_;
    // The row being planned, field by field, and what its notes are to keep besides.
    std::vector<std::string> values_;
    std::vector<Extra> extras_;
    // Every row planned: its category, and its values one after another, each ended by LF
    // (no value holds one).
    std::vector<std::uint8_t> categories_;
    std::string planned_;
    std::optional<Fault> fault_;
    ImportSummary summary_;
};

} // namespace tessarind::csv
