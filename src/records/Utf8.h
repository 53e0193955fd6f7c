#pragma once

#include <cstddef>
#include <string_view>

namespace tessarind::records {

// The length in bytes of the first `maxCharacters` characters of UTF-8 `text`; a character
// is never split. A byte that cannot start a character (a stray continuation byte or an
// invalid lead byte) counts as a character of its own, so a character is never more than
// four bytes long, whatever the text holds.
constexpr std::size_t utf8PrefixLength(std::string_view text, std::size_t maxCharacters) {
    if (text.size() <= maxCharacters)
        return text.size(); // every character is at least one byte
    std::size_t pos = 0;
    for (std::size_t count = 0; count < maxCharacters && pos < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        std::size_t continuations = 0;
        if ((lead & 0xE0U) == 0xC0U)
            continuations = 1;
        else if ((lead & 0xF0U) == 0xE0U)
            continuations = 2;
        else if ((lead & 0xF8U) == 0xF0U)
            continuations = 3;
        ++pos;
        while (continuations > 0 && pos < text.size() &&
               (static_cast<unsigned char>(text[pos]) & 0xC0U) == 0x80U) {
            ++pos;
            --continuations;
        }
    }
    return pos;
}

} // namespace tessarind::records
