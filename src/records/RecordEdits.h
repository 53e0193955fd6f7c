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

// The write of a category's record count.
platform::IniEntry recordCountWrite(const CategoryDescription& category, int count);

// Replaces every field of record `record`; the count stays.
KeyWrites changeRecord(const CategoryDescription& category, int record,
                       std::span<const std::string> fields);

// For a save that writes fields the user may have left alone (a change writes every field):
// each write whose value is still the text its key reads as takes the key's stored bytes
// instead, so that a value longer than a text box holds, or one stored in the Windows code
// page, is written back whole and as it was. A changed value stays as typed, in UTF-8.
void keepUnchangedValues(const ProfileAccess& profile, KeyWrites& writes);

// The writes of a save that moves records (a delete): the shifts of numbered keys, then the
// key writes.
struct RecordBatch {
    std::vector<platform::IniKeyShift> shifts;
    KeyWrites writes;
    bool empty() const { return shifts.empty() && writes.empty(); }
    // As one batch; valid while this one lives.
    operator platform::IniWrites() const { // NOLINT(google-explicit-constructor)
        return platform::IniWrites(shifts, writes);
    }
};

// Deletes record `record` of the `count` there are, without losing any other: records
// record+1 to count move down by one (their stored bytes, whole), the keys of the last record
// are emptied (never removed) and the count goes down by one. A record beyond the count is no
// record: its keys are emptied and the count stays.
RecordBatch deleteRecord(const CategoryDescription& category, int record, int count);

} // namespace tessarind::records
