/*
 * Folds bytes into a 128-bit state, one xor and one multiply a byte, so their order matters. A
 * record goes in as its category, then each field's length and bytes. hashFields() feeds these
 * straight to the hash, while hashRecords() first lays them out in buffers to work on four records
 * in step. Both paths must take the same bytes, or one record would get two different
 * fingerprints.
 */
#include "store/ContentHash.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessarind::store {

namespace {

// FNV-1a with the 128-bit prime and offset basis.
__extension__ typedef unsigned __int128 Uint128;

class Fnv128 {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
            // which would flip the high bits of the state as well.
            state_ ^= static_cast<unsigned char>(c);
            state_ *= kPrime;
        }
    }
    void addByte(char c) {
        state_ ^= static_cast<unsigned char>(c);
        state_ *= kPrime;
    }
    void addLength(std::size_t length) {
        char bytes[8];
        // Lowest byte first on every platform: 258 goes in as 2, 1 and six zeros.
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>((static_cast<std::uint64_t>(length) >> (8 * i)) & 0xff);
        add(std::string_view(bytes, sizeof bytes));
    }
    ContentHash value() const {
        return {static_cast<std::uint64_t>(state_ >> 64), static_cast<std::uint64_t>(state_)};
    }

private:
    static constexpr Uint128 kPrime =
        (static_cast<Uint128>(0x0000000001000000ULL) << 64) | 0x000000000000013BULL;
    Uint128 state_ = (static_cast<Uint128>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
};

// The bytes hashRecord() takes of one record: its category's and each field's length, eight
// bytes each, and the field's bytes after its length.
void appendLength(std::string& bytes, std::size_t length) {
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((static_cast<std::uint64_t>(length) >> (8 * i)) & 0xff));
}

void recordBytes(std::size_t categoryIndex, std::span<const std::string_view> fields,
                 std::string& bytes) {
    // Clearing first lets hashRecords() reuse one buffer for record after record.
    bytes.clear();
    appendLength(bytes, categoryIndex);
    for (const std::string_view field : fields) {
        appendLength(bytes, field.size());
        bytes.append(field);
    }
}

template <typename Field>
ContentHash hashFields(std::size_t categoryIndex, std::span<const Field> fields) {
    Fnv128 hash;
    hash.addLength(categoryIndex);
    for (const Field& field : fields) {
        hash.addLength(field.size());
        hash.add(field);
    }
    return hash.value();
}

} // namespace

ContentHash hashBytes(std::string_view bytes) {
    Fnv128 hash;
    hash.add(bytes);
    return hash.value();
}

ContentHash hashRecord(std::size_t categoryIndex, std::span<const std::string> fields) {
    return hashFields(categoryIndex, fields);
}

ContentHash hashRecord(std::size_t categoryIndex, std::span<const std::string_view> fields) {
    return hashFields(categoryIndex, fields);
}

void hashRecords(std::size_t categoryIndex, std::span<const std::string_view> fields,
                 std::size_t fieldsPerRecord, std::span<ContentHash> out) {
    // Each byte's multiply waits for the one before: records taken four at a time in step
    // keep four independent multiplies going.
    constexpr std::size_t kInStep = 4;
    std::array<std::string, kInStep> bytes;
    std::array<Fnv128, kInStep> hashes;
    std::size_t record = 0;
    // `fields` must hold out.size() * fieldsPerRecord entries. With ten hashes to fill, this loop
    // does records 0 to 7 and the last loop does 8 and 9.
    for (; record + kInStep <= out.size(); record += kInStep) {
        std::size_t shortest = SIZE_MAX;
        for (std::size_t k = 0; k < kInStep; ++k) {
            recordBytes(categoryIndex,
                        fields.subspan((record + k) * fieldsPerRecord, fieldsPerRecord), bytes[k]);
            shortest = std::min(shortest, bytes[k].size());
            hashes[k] = Fnv128();
        }
        // Only as many bytes as the shortest record has can go in step: with sizes 30, 25, 40 and
        // 25 that is 25, and the longer two then add their last 5 and 15 alone.
        for (std::size_t i = 0; i < shortest; ++i) {
            for (std::size_t k = 0; k < kInStep; ++k)
                hashes[k].addByte(bytes[k][i]);
        }
        for (std::size_t k = 0; k < kInStep; ++k) {
            hashes[k].add(std::string_view(bytes[k]).substr(shortest));
            out[record + k] = hashes[k].value();
        }
    }
    for (; record < out.size(); ++record)
        out[record] =
            hashFields(categoryIndex, fields.subspan(record * fieldsPerRecord, fieldsPerRecord));
}

} // namespace tessarind::store
