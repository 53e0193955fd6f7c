/*
 * Turns a category's records into rows of text that a test can compare in one step, either
 * straight from a profile or, for what was committed, from a scratch file that receives the
 * store's deciphered content and is removed again after the same row reader has gone over it.
 */
#pragma once

#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/ProfileAccess.h"
#include "support/OpenStore.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tessarind::testing {

// A category's records as rows of texts, for comparisons.
using RecordRows = std::vector<std::vector<std::string>>;

inline RecordRows rowsOf(const records::ProfileAccess& profile,
                         const records::CategoryDescription& category) {
    RecordRows rows;
    const std::optional<records::CategoryRecords> read = records::readCategory(profile, category);
    if (!read)
        return {{"<malformed count>"}};
    const std::size_t columns = category.fields.size();
    for (int record = 0; record < read->count; ++record) {
        std::vector<std::string> row;
        // Cells lie in one flat list, record after record: with 6 fields, column 1 of record 2,
        // both counted from zero, is cell 2 * 6 + 1 = 13.
        for (std::size_t column = 0; column < columns; ++column)
            row.emplace_back(read->cells[static_cast<std::size_t>(record) * columns + column]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The records of a category as the store holds them: deciphered from the last commit.
inline RecordRows committedRows(const OpenStore& open,
                                const records::CategoryDescription& category) {
    const std::filesystem::path scratch = open.folder().file("committed.scratch");
    open.folder().write("committed.scratch", open.storeContent());
    RecordRows rows;
    {
        // The inner scope ends the profile before its file is removed.
        records::ProfileAccess committed(scratch);
        rows = rowsOf(committed, category);
    }
    std::filesystem::remove(scratch);
    return rows;
}

} // namespace tessarind::testing
