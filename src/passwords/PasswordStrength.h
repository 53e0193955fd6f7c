#pragma once

#include <string>

namespace tessarind::passwords {

// How hard the password is to guess, in bits: zxcvbn's estimate, which counts dictionary
// words, keyboard runs, repeats, sequences and dates for what they are worth to an attacker
// rather than by their length. 0 for an empty password.
double estimatedStrengthBits(const std::string& password);

} // namespace tessarind::passwords
