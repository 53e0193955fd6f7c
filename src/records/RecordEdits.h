#pragma once

#include "platform/IniFile.h"

#include <span>
#include <string>
#include <vector>

namespace tessarind::records {

class ProfileAccess;
struct CategoryDescription;

// The key writes of one change of a category's records, saved as one batch.
using KeyWrites = std::vector<platform::IniEntry>;

// Adds a record after the `count` there are: its fields (in column order) under number
// count + 1, then the new count.
KeyWrites addRecord(const CategoryDescription& category, int count,
                    std::span<const std::string> fields);

// The batch path of many new records (an import): appends to `writes` the fields of record
// `record` (in column order, moved in), and the count write that ends a category's share.
void appendRecord(KeyWrites& writes, const CategoryDescription& category, int record,
                  std::span<std::string> fields);
platform::IniEntry recordCountWrite(const CategoryDescription& category, int count);

// Replaces every field of record `record`; the count stays.
KeyWrites changeRecord(const CategoryDescription& category, int record,
                       std::span<const std::string> fields);

// Deletes record `record` of the `count` there are, without losing any other: records
// record+1 to count move down by one (their values read from `profile`), the keys of the
// last record are emptied (never removed) and the count goes down by one. A record beyond
// the count is no record: its keys are emptied and the count stays.
KeyWrites deleteRecord(const ProfileAccess& profile, const CategoryDescription& category,
                       int record, int count);

} // namespace tessarind::records
