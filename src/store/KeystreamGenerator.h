#pragma once

#include <cstdint>

namespace tessarind::store {

// The store cipher's pseudo-random generator. Every store ever written depends on these
// exact numbers, so the algorithm is fixed here rather than taken from a library:
//   state    64-bit linear congruential: s' = s * kMultiplier + kIncrement (mod 2^64)
//   output   32 bits from the state before the step (xorshift-high, random rotation);
//            the value in [0, 1) is those bits / 2^32
//   initial  kInitialState, in every process and for every cipher call
//   reseed   s' = step(s + kReseedSpread * (uint16(v) + 1))
// Because the state is an LCG, k steps collapse into one multiply-add (a Jump), so skipping
// hundreds of values per byte costs the same as skipping one.
class KeystreamGenerator {
public:
    static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
    static constexpr std::uint64_t kInitialState = 0x853c49e6748fea9bULL;
    static constexpr std::uint64_t kReseedSpread = 0x9e3779b97f4a7c15ULL;

    // k steps of the state in one affine map: s -> s * multiplier + increment.
    struct Jump {
        std::uint64_t multiplier = 1;
        std::uint64_t increment = 0;
        static Jump ofSteps(std::uint64_t steps);
    };

    // The next value as its 32 bits: the value itself is bits / 2^32.
    std::uint32_t nextBits() {
        const std::uint64_t old = state_;
        state_ = old * kMultiplier + kIncrement;
        return output(old);
    }
    // The next value r, 0 <= r < 1.
    double nextValue() { return static_cast<double>(nextBits()) * 0x1p-32; }

    void reseed(std::int16_t value);
    void discard(std::uint64_t count) { apply(Jump::ofSteps(count)); }
    void apply(const Jump& jump) { state_ = state_ * jump.multiplier + jump.increment; }

    std::uint64_t state() const { return state_; }

    static std::uint32_t output(std::uint64_t state) {
        const auto xorshifted = static_cast<std::uint32_t>(((state >> 18U) ^ state) >> 27U);
        const auto rotation = static_cast<std::uint32_t>(state >> 59U);
        return (xorshifted >> rotation) | (xorshifted << ((32U - rotation) & 31U));
    }

private:
    std::uint64_t state_ = kInitialState;
};

// Rounds to the nearest whole number, an exact half going to the even neighbour, into the
// cipher's 16-bit held value.
std::int16_t roundHalfToEven16(double value);

} // namespace tessarind::store
