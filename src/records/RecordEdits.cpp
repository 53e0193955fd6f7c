/*
 * Turns one edit of a category into the key writes and shifts that carry it out, without writing
 * anything itself. A new count travels in the same batch as the keys it belongs to.
 * keepUnchangedValues() is a later pass over finished writes that compares them with the working
 * copy, so it must run before they are saved.
 */
#include "records/RecordEdits.h"

#include "records/Categories.h"
#include "records/ProfileAccess.h"

#include <optional>
#include <utility>

namespace tessarind::records {

namespace {

platform::IniEntry countWrite(const CategoryDescription& category, int count) {
    return {std::string(category.section), std::string(kRecordCountKey), std::to_string(count)};
}

// Moves the strings out of `fields`. Every column gets a write even when `fields` is shorter, so
// that no old value stays under a key of the record.
void writeFields(KeyWrites& writes, const CategoryDescription& category, int record,
                 std::span<std::string> fields) {
    for (std::size_t column = 0; column < category.fields.size(); ++column) {
        writes.push_back({std::string(category.section),
                          recordKey(category.fields[column].prefix, record),
                          column < fields.size() ? std::move(fields[column]) : std::string()});
    }
}

// Works on copies, because the other overload would empty the caller's strings.
void writeFields(KeyWrites& writes, const CategoryDescription& category, int record,
                 std::span<const std::string> fields) {
    std::vector<std::string> copies(fields.begin(), fields.end());
    writeFields(writes, category, record, std::span<std::string>(copies));
}

} // namespace

KeyWrites addRecord(const CategoryDescription& category, int count,
                    std::span<const std::string> fields) {
    KeyWrites writes;
    writes.reserve(category.fields.size() + 1);
    // Records are numbered from 1: after 4 records the new one is number 5, which is also the new
    // count.
    writeFields(writes, category, count + 1, fields);
    writes.push_back(countWrite(category, count + 1));
    return writes;
}

platform::IniEntry recordCountWrite(const CategoryDescription& category, int count) {
    return countWrite(category, count);
}

KeyWrites changeRecord(const CategoryDescription& category, int record,
                       std::span<const std::string> fields) {
    KeyWrites writes;
    writes.reserve(category.fields.size());
    writeFields(writes, category, record, fields);
    return writes;
}

void keepUnchangedValues(const ProfileAccess& profile, KeyWrites& writes) {
    const auto batch = profile.readBatch();
    for (platform::IniEntry& write : writes) {
        std::optional<std::string> stored = profile.storedValue(write.section, write.key);
        // The comparison uses the text as read: if 300 characters are stored and the write equals
        // their first 255, all 300 are put back. A missing key keeps its write.
        if (stored && profile.ReadProfileValue(write.section, write.key, "") == write.value)
            write.value = std::move(*stored);
    }
}

RecordBatch deleteRecord(const CategoryDescription& category, int record, int count) {
    RecordBatch result;
    if (record > count) {
        std::vector<std::string> empty(category.fields.size());
        writeFields(result.writes, category, record, std::span<std::string>(empty));
        result.writes.push_back(countWrite(category, count));
        return result;
    }
    // One pass over the section moves every later value as stored, whole and undecoded (a
    // value read back is cut to 255 characters and decoded), and empties the last record.
    platform::IniKeyShift& shift = result.shifts.emplace_back();
    shift.section.assign(category.section);
    for (const FieldDescription& field : category.fields)
        shift.prefixes.emplace_back(field.prefix);
    // Deleting record 2 of 5 gives first 2 and last 5: records 3 to 5 move to 2 to 4, and the
    // count becomes 4.
    shift.first = record;
    shift.last = count;
    result.writes.push_back(countWrite(category, count - 1));
    return result;
}

} // namespace tessarind::records
