#pragma once

#include <array>
#include <string_view>

namespace tessarind::passwords {

// The characters a generated password is made of, by class. Characters that are easily
// mistaken for one another when read or typed (l I O 0 1 |) are left out.
inline constexpr std::string_view kUpperCase = "ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr std::string_view kLowerCase = "abcdefghijkmnopqrstuvwxyz";
inline constexpr std::string_view kDigits = "23456789";
inline constexpr std::string_view kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{}~";

// Every generated password holds at least one character of each class.
inline constexpr std::array<std::string_view, 4> kCharacterClasses{kUpperCase, kLowerCase, kDigits,
                                                                   kSymbols};

} // namespace tessarind::passwords
