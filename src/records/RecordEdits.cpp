#include "records/RecordEdits.h"

#include "records/Categories.h"
#include "records/ProfileAccess.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tessarind::records {

namespace {

platform::IniEntry countWrite(const CategoryDescription& category, int count) {
    return {std::string(category.section), std::string(kRecordCountKey), std::to_string(count)};
}

void writeFields(KeyWrites& writes, const CategoryDescription& category, int record,
                 std::span<std::string> fields) {
    for (std::size_t column = 0; column < category.fields.size(); ++column) {
        writes.push_back({std::string(category.section),
                          recordKey(category.fields[column].prefix, record),
                          column < fields.size() ? std::move(fields[column]) : std::string()});
    }
}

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
        if (stored && profile.ReadProfileValue(write.section, write.key, "") == write.value)
            write.value = std::move(*stored);
    }
}

KeyWrites deleteRecord(const ProfileAccess& profile, const CategoryDescription& category,
                       int record, int count) {
    KeyWrites writes;
    std::vector<std::string> empty(category.fields.size());
    if (record > count) {
        writeFields(writes, category, record, std::span<std::string>(empty));
        writes.push_back(countWrite(category, count));
        return writes;
    }
    const auto batch = profile.readBatch();
    const auto moved = static_cast<std::size_t>(std::max(count - record, 0));
    writes.reserve((moved + 1) * category.fields.size() + 1);
    std::vector<std::string> fields(category.fields.size());
    std::string key;
    for (int target = record; target < count; ++target) {
        for (std::size_t column = 0; column < category.fields.size(); ++column) {
            formRecordKey(key, category.fields[column].prefix, target + 1);
            // The bytes as stored: a value read back is cut to 255 characters and decoded.
            fields[column] = profile.storedValue(category.section, key).value_or(std::string());
        }
        // The values read are moved into the batch, not copied.
        writeFields(writes, category, target, std::span<std::string>(fields));
    }
    writeFields(writes, category, count, std::span<std::string>(empty));
    writes.push_back(countWrite(category, count - 1));
    return writes;
}

} // namespace tessarind::records
