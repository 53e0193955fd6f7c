#include "store/ContentHash.h"

namespace tessarind::store {

namespace {

// FNV-1a with the 128-bit prime and offset basis.
__extension__ typedef unsigned __int128 Uint128;

class Fnv128 {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            state_ ^= static_cast<unsigned char>(c);
            state_ *= kPrime;
        }
    }
    void addLength(std::size_t length) {
        char bytes[8];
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

} // namespace tessarind::store
