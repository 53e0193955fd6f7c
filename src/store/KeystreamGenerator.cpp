/*
 * Skips many generator values at once, mixes a 16-bit value into the state, and rounds to such a
 * value.
 */
#include "store/KeystreamGenerator.h"

#include <cmath>

namespace tessarind::store {

KeystreamGenerator::Jump KeystreamGenerator::Jump::ofSteps(std::uint64_t steps) {
    // Square-and-multiply over the affine map (Brown, "Random number generation with
    // arbitrary strides").
    Jump total;
    std::uint64_t multiplier = kMultiplier;
    std::uint64_t increment = kIncrement;
    while (steps > 0) {
        if ((steps & 1U) != 0) {
            total.multiplier *= multiplier;
            total.increment = total.increment * multiplier + increment;
        }
        // Doubles the stride: m * (m * s + c) + c = m * m * s + (m + 1) * c. It needs the
        // multiplier from before the squaring.
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
        steps >>= 1U;
    }
    return total;
}

void KeystreamGenerator::reseed(std::int16_t value) {
    const auto code = static_cast<std::uint64_t>(static_cast<std::uint16_t>(value));
    state_ += kReseedSpread * (code + 1);
    nextBits();
}

std::int16_t roundHalfToEven16(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    // 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is -3, gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        rounded = lower + 1.0;
    // The rounded value must fit 16 bits: the cast is undefined beyond them.
    return static_cast<std::int16_t>(rounded);
}

} // namespace tessarind::store
