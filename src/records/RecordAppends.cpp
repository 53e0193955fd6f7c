/*
 * Builds the lines of new records as one text block for each category, then hands them over for a
 * single file write. add() forms one record's lines; addHashed() uses it for a run of records and
 * also keeps their content hashes; moveInto() empties both into the caller's containers. From then
 * on wiping the lines is up to the batch's holder, through wipeBatch().
 */
#include "records/RecordAppends.h"

#include "platform/SecretWipe.h"

#include <charconv>
#include <utility>

namespace tessarind::records {

RecordAppends::~RecordAppends() {
    for (std::string& block : blocks_)
        platform::wipeString(block);
}

void RecordAppends::reserve(const CategoryDescription& category, std::size_t bytes) {
    blocks_[categoryIndex(category)].reserve(bytes);
}

void RecordAppends::add(const CategoryDescription& category, int record,
                        std::span<const std::string_view> values) {
    std::string& block = blocks_[categoryIndex(category)];
    char digits[16];
    // 16 bytes hold any 32-bit int, at most 11 characters with its sign, so the error code needs
    // no check.
    const auto end = std::to_chars(digits, digits + sizeof digits, record).ptr;
    const std::string_view number(digits, static_cast<std::size_t>(end - digits));
    for (std::size_t column = 0; column < category.fields.size(); ++column) {
        block.append(category.fields[column].prefix).append(number).push_back('=');
        // A missing value still gets its line: for record 3 that is the prefix, then "3=" and
        // nothing after it.
        if (column < values.size())
            block.append(values[column]);
        block.push_back('\n');
    }
}

void RecordAppends::addHashed(const CategoryDescription& category, std::span<const int> numbers,
                              std::span<const std::string_view> values) {
    const std::size_t fields = category.fields.size();
    const std::size_t index = categoryIndex(category);
    // `values` is one flat list: with 4 fields, the third record's values are at 8 to 11. It must
    // hold numbers.size() * fields values, as subspan() may not reach past the end.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        add(category, numbers[i], values.subspan(i * fields, fields));
    std::vector<store::ContentHash> hashes(numbers.size());
    store::hashRecords(index, values, fields, hashes);
    records_.reserve(records_.size() + numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        records_.push_back({index, numbers[i], hashes[i]});
}

void RecordAppends::moveInto(platform::IniAppend& batch, std::vector<AppendedRecord>& records) {
    const auto all = categories();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!blocks_[i].empty())
            batch.blocks.push_back({std::string(all[i].section), std::exchange(blocks_[i], {})});
    }
    records.insert(records.end(), records_.begin(), records_.end());
    records_.clear();
}

// Wiping has to come before clear(), which would free the strings with their characters still in
// memory.
void wipeBatch(platform::IniAppend& batch) noexcept {
    for (platform::IniLines& block : batch.blocks)
        platform::wipeString(block.lines);
    for (platform::IniEntry& entry : batch.entries)
        platform::wipeString(entry.value);
    batch.blocks.clear();
    batch.entries.clear();
}

} // namespace tessarind::records
