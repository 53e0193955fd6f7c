#pragma once

#include "records/CellTexts.h"

#include <optional>
#include <string>

namespace tessarind::records {

class ProfileAccess;
struct CategoryDescription;

// Every record of a category as the grid shows it: `count` rows of the category's fields in
// column order, one UTF-8 text a cell.
struct CategoryRecords {
    int count = 0;
    CellTexts cells;
};

// Reads the record count and every field of records 1 to the count, each as it reads back
// (at most 255 characters). Nothing when the count is malformed: the store is then reported
// rather than shown with a guess.
std::optional<CategoryRecords> readCategory(const ProfileAccess& profile,
                                            const CategoryDescription& category);

// The stored value of the field in `column` (the category's field order) of record
// `record`, as it reads back; empty where the key is missing.
std::string readField(const ProfileAccess& profile, const CategoryDescription& category, int record,
                      int column);

} // namespace tessarind::records
