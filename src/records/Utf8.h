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

namespace tessarind::records {

// True when `text` is well-formed UTF-8: no stray or cut-off sequence, no overlong form, no
// surrogate and nothing beyond Unicode. NUL counts as a character.
constexpr bool isWellFormedUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        std::size_t continuations = 0;
        unsigned codePoint = 0;
        if (lead < 0x80U) {
            ++pos;
            continue;
        }
        if ((lead & 0xE0U) == 0xC0U) {
            continuations = 1;
            codePoint = lead & 0x1FU;
        } else if ((lead & 0xF0U) == 0xE0U) {
            continuations = 2;
            codePoint = lead & 0x0FU;
        } else if ((lead & 0xF8U) == 0xF0U) {
            continuations = 3;
            codePoint = lead & 0x07U;
        } else {
            return false;
        }
        if (pos + continuations >= text.size())
            return false;
        for (std::size_t i = 1; i <= continuations; ++i) {
            const auto next = static_cast<unsigned char>(text[pos + i]);
            if ((next & 0xC0U) != 0x80U)
                return false;
            codePoint = (codePoint << 6U) | (next & 0x3FU);
        }
        // Overlong forms, surrogates and values beyond Unicode are not text.
        constexpr unsigned kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[continuations] || codePoint > 0x10FFFFU ||
            (codePoint >= 0xD800U && codePoint <= 0xDFFFU))
            return false;
        pos += continuations + 1;
    }
    return true;
}

// True when every byte of `text` is ASCII, which is well-formed UTF-8 of one byte a character:
// the common case, tested without a branch per byte.
constexpr bool isAscii(std::string_view text) {
    unsigned bits = 0;
    for (const char c : text)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80U;
}

// True when `text` is well-formed UTF-8 without NUL: text that a user can type.
constexpr bool isTypableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && isWellFormedUtf8(text);
}

} // namespace tessarind::records
