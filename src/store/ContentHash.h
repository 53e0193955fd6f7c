#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tessarind::store {

// A 128-bit fingerprint of some bytes (FNV-1a): two different records or two different store
// files get the same one only by a chance nobody meets. It tells contents apart; it is no
// protection against someone who forges a collision on purpose.
struct ContentHash {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const ContentHash&) const = default;
};

ContentHash hashBytes(std::string_view bytes);

// A record's fingerprint: its category and every field's stored bytes, each with its length
// so that no two splits of the same bytes match.
ContentHash hashRecord(std::size_t categoryIndex, std::span<const std::string> fields);
ContentHash hashRecord(std::size_t categoryIndex, std::span<const std::string_view> fields);
// hashRecord() of many records of one category at once, faster than one by one: `fields`
// holds them record after record, `fieldsPerRecord` each; `out` takes one hash a record.
void hashRecords(std::size_t categoryIndex, std::span<const std::string_view> fields,
                 std::size_t fieldsPerRecord, std::span<ContentHash> out);

struct ContentHashOf {
    std::size_t operator()(const ContentHash& hash) const noexcept {
        return static_cast<std::size_t>(hash.low ^ (hash.high * 0x9e3779b97f4a7c15ULL));
    }
};

} // namespace tessarind::store
