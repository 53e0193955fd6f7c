/*
 * Keeps the folded text of a table's cells in one buffer and finds the records that contain a
 * search text. The constructor closes each field with a line feed and notes where each record
 * ends; both searches rely on these ends to tell records apart, and they expect a needle that is
 * folded already.
 */
#include "records/RecordSearchIndex.h"

#include "records/SearchFold.h"

#include <algorithm>
#include <numeric>

namespace tessarind::records {

RecordSearchIndex::RecordSearchIndex(const CellTexts& cells, int records, int columns,
                                     int skippedColumn) {
    text_.reserve(cells.bytes() + cells.size());
    ends_.reserve(static_cast<std::size_t>(std::max(records, 0)));
    std::size_t cell = 0;
    for (int record = 0; record < records; ++record) {
        for (int column = 0; column < columns; ++column, ++cell) {
            // The cell number still advances past a skipped column, so the later cells stay with
            // their columns.
            if (column == skippedColumn || cell >= cells.size())
                continue;
            appendFolded(text_, cells[cell]);
            text_ += '\n';
        }
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
}

std::string_view RecordSearchIndex::recordText(int record) const {
    // A record begins where the one before it ends: with ends 12 and 30, record 1 covers bytes 12
    // to 29.
    const std::size_t begin = record == 0 ? 0 : ends_[static_cast<std::size_t>(record) - 1];
    return std::string_view(text_).substr(begin, ends_[static_cast<std::size_t>(record)] - begin);
}

std::vector<int> RecordSearchIndex::matching(std::string_view folded) const {
    std::vector<int> found;
    // An empty needle matches every record; one with a line feed matches none, as it could only be
    // found across the end of a field.
    if (folded.empty() || folded.find('\n') != std::string_view::npos) {
        if (folded.empty()) {
            found.resize(ends_.size());
            std::iota(found.begin(), found.end(), 0);
        }
        return found;
    }
    // One search through the whole buffer; a hit lies inside one field, as the needle holds
    // no line feed, and the search goes on at the next record.
    const std::string_view all(text_);
    std::size_t at = all.find(folded);
    while (at != std::string_view::npos) {
        // The first end greater than the hit marks its record: with ends 12 and 30, a hit at 12 is
        // in record 1.
        const auto record = static_cast<std::size_t>(
            std::upper_bound(ends_.begin(), ends_.end(), static_cast<std::uint32_t>(at)) -
            ends_.begin());
        found.push_back(static_cast<int>(record));
        // Going on at the record's end lists a record once, however many hits it has, and keeps
        // the result ascending.
        at = all.find(folded, ends_[record]);
    }
    return found;
}

std::vector<int> RecordSearchIndex::matching(std::string_view folded,
                                             const std::vector<int>& candidates) const {
    std::vector<int> found;
    if (folded.find('\n') != std::string_view::npos)
        return found;
    // The result keeps the order of the candidates, and numbers out of range are passed over.
    for (int record : candidates) {
        if (record >= 0 && static_cast<std::size_t>(record) < ends_.size() &&
            recordText(record).find(folded) != std::string_view::npos)
            found.push_back(record);
    }
    return found;
}

} // namespace tessarind::records
