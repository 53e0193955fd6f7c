#include "passwords/PasswordGenerator.h"

#include "passwords/CharacterClasses.h"
#include "platform/KernelRandom.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tessarind::passwords {

namespace {

constexpr std::size_t kAlphabetSize = [] {
    std::size_t size = 0;
    for (std::string_view characterClass : kCharacterClasses)
        size += characterClass.size();
    return size;
}();

// Every class in turn: the set each character is drawn from.
constexpr std::array<char, kAlphabetSize> kAlphabet = [] {
    std::array<char, kAlphabetSize> alphabet{};
    auto next = alphabet.begin();
    for (std::string_view characterClass : kCharacterClasses)
        next = std::copy(characterClass.begin(), characterClass.end(), next);
    return alphabet;
}();

// A byte below this limit maps onto the alphabet by its remainder with every character
// equally often; a byte at or above it would favour the first characters, so it is dropped.
constexpr unsigned kByteLimit = 256 - 256 % kAlphabet.size();

bool holdsEveryClass(std::string_view password) {
    return std::all_of(kCharacterClasses.begin(), kCharacterClasses.end(),
                       [password](std::string_view characterClass) {
                           return password.find_first_of(characterClass) != password.npos;
                       });
}

} // namespace

PasswordGenerator::PasswordGenerator()
    : source_([random = platform::KernelRandom()](std::span<std::byte> bytes) {
          random.fill(bytes);
      }) {}

PasswordGenerator::PasswordGenerator(RandomBytes source) : source_(std::move(source)) {}

std::string PasswordGenerator::generate(int length) {
    if (length < kMinimumLength || length > kMaximumLength)
        throw std::invalid_argument("password length out of range");
    std::string password(static_cast<std::size_t>(length), '\0');
    do {
        for (char& character : password)
            character = kAlphabet[nextIndex()];
    } while (!holdsEveryClass(password));
    return password;
}

std::size_t PasswordGenerator::nextIndex() {
    for (;;) {
        const auto value = std::to_integer<unsigned>(nextByte());
        if (value < kByteLimit)
            return value % kAlphabet.size();
    }
}

std::byte PasswordGenerator::nextByte() {
    if (used_ == pool_.size()) {
        source_(pool_);
        used_ = 0;
    }
    return std::exchange(pool_[used_++], std::byte{0});
}

} // namespace tessarind::passwords
