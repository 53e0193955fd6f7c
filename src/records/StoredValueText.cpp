#include "records/StoredValueText.h"

#include "records/Utf8.h"

#include <array>

namespace tessarind::records {

namespace {

// What Windows-1252 makes of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1,
// whose bytes are their own code points.
constexpr std::array<char16_t, 32> kHighControlRange{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

char32_t windows1252(unsigned char byte) {
    if (byte >= 0x80U && byte < 0xA0U)
        return kHighControlRange[byte - 0x80U];
    return byte;
}

// Every code point of the code page lies below U+10000: at most three bytes.
void appendUtf8(std::string& text, char32_t codePoint) {
    if (codePoint < 0x80U) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800U) {
        text.push_back(static_cast<char>(0xC0U | (codePoint >> 6U)));
        text.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    } else {
        text.push_back(static_cast<char>(0xE0U | (codePoint >> 12U)));
        text.push_back(static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU)));
        text.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
}

} // namespace

std::string storedValueText(std::string_view stored) {
    if (isWellFormedUtf8(stored))
        return std::string(stored);
    std::string text;
    text.reserve(stored.size() * 2);
    for (const char c : stored)
        appendUtf8(text, windows1252(static_cast<unsigned char>(c)));
    return text;
}

} // namespace tessarind::records
