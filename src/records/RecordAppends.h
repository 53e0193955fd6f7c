#pragma once

#include "platform/IniDocument.h"
#include "records/AppendedRecords.h"
#include "records/Categories.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::records {

// Many new records at once (an import): each category's records as whole lines of the
// working copy, one block of text a category, to be saved with the new counts in one write. A
// record's keys are formed straight into its block, with no entry per key.
class RecordAppends {
public:
    RecordAppends() = default;
    RecordAppends(const RecordAppends&) = delete;
    RecordAppends& operator=(const RecordAppends&) = delete;
    RecordAppends(RecordAppends&&) noexcept = default;
    RecordAppends& operator=(RecordAppends&&) noexcept = default;
    // The lines hold passwords: they are wiped, not only freed.
    ~RecordAppends();

    // Room for about `bytes` of the category's lines, so that its block is not moved as it
    // grows.
    void reserve(const CategoryDescription& category, std::size_t bytes);

    // Adds record `record` of `category` with `values` in column order (missing ones empty).
    // The values must be storable as they are: no line break and no NUL.
    void add(const CategoryDescription& category, int record,
             std::span<const std::string_view> values);
    // Adds records `numbers` of `category` with `values`, each record's every field in column
    // order, one record after another; they are fingerprinted as they are added, so that the
    // saving need not read them back out of the blocks.
    void addHashed(const CategoryDescription& category, std::span<const int> numbers,
                   std::span<const std::string_view> values);

    // Moves the blocks that hold lines into `batch`, after those it has, and the records
    // addHashed() added into `records`.
    void moveInto(platform::IniAppend& batch, std::vector<AppendedRecord>& records);

private:
    std::array<std::string, kCategoryCount> blocks_;
    std::vector<AppendedRecord> records_;
};

// Wipes and frees every text of a batch: an import's holds its passwords.
void wipeBatch(platform::IniAppend& batch) noexcept;

} // namespace tessarind::records
