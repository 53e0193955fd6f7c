#include "passwords/PasswordStrength.h"

#include <zxcvbn.h>

namespace tessarind::passwords {

double estimatedStrengthBits(const std::string& password) {
    if (password.empty())
        return 0.0;
    // No words of the user's own and no breakdown of the matches: only the total.
    return ZxcvbnMatch(password.c_str(), nullptr, nullptr);
}

} // namespace tessarind::passwords
