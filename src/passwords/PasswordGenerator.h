#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace tessarind::passwords {

// New passwords from the kernel's random source. Every password of the asked length that
// holds each character class (CharacterClasses.h) is equally likely: every character is
// drawn uniformly from all classes together, and a password that misses a class is drawn
// again whole, so that no class is forced into any position.
class PasswordGenerator {
public:
    static constexpr int kDefaultLength = 20;
    // One character of each class at least; at most what a text box holds.
    static constexpr int kMinimumLength = 4;
    static constexpr int kMaximumLength = 255;

    using RandomBytes = std::function<void(std::span<std::byte>)>;

    // Draws from the kernel.
    PasswordGenerator();
    // Draws from `source` instead, which must fill every byte it is handed.
    explicit PasswordGenerator(RandomBytes source);

    // Throws std::invalid_argument for a length outside the minimum and the maximum, and
    // whatever the random source throws when it cannot deliver.
    std::string generate(int length = kDefaultLength);

private:
    // A position in the whole set of characters, every one equally likely.
    std::size_t nextIndex();
    std::byte nextByte();

    RandomBytes source_;
    std::array<std::byte, 64> pool_{};
    std::size_t used_ = pool_.size();
};

} // namespace tessarind::passwords
