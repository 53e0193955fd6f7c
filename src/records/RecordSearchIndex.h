#pragma once

#include "records/CellTexts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {

// The searchable text of a grid's records, folded once (foldForSearch), so that a keystroke
// costs one pass over one buffer: each record's fields, the password's excepted, one after
// the other and each ended by a line feed, which no folded search text contains.
class RecordSearchIndex {
public:
    // `cells` holds `records` rows of `columns` texts; `skippedColumn` (-1 for none) is
    // never searched.
    RecordSearchIndex(const CellTexts& cells, int records, int columns, int skippedColumn);

    // The records (from 0, ascending) with a field that contains `folded`, itself folded;
    // every record when it is empty. `candidates`, when given, limits the search to those
    // records (ascending), as when a key narrows the last search.
    std::vector<int> matching(std::string_view folded) const;
    std::vector<int> matching(std::string_view folded, const std::vector<int>& candidates) const;

private:
    std::string_view recordText(int record) const;

    std::string text_;
    std::vector<std::uint32_t> ends_; // end of record i's text in text_
};

} // namespace tessarind::records
