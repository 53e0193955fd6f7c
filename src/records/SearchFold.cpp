/*
 * Folds text to a common form by one of two paths. Pure ASCII is copied and lowered in place;
 * anything else goes through ICU as UTF-16, where it is decomposed, stripped of marks, respelled
 * and case folded. Both paths append to the caller's string, and they agree on ASCII, so an index
 * and a query folded separately still match.
 */
#include "records/SearchFold.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tessarind::records {

namespace {

bool isAscii(std::string_view text) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isMark(UChar32 c) {
    const std::int8_t category = u_charType(c);
    return category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK ||
           category == U_ENCLOSING_MARK;
}

// Letters that no decomposition splits, as they are spelled in plain Latin letters, so that
// "aero" finds "Ærø" and "strasse" finds "Straße".
struct Spelling {
    // One UTF-16 unit holds the letter, so only letters up to U+FFFF fit.
    char16_t letter;
    std::u16string_view spelled;
};
constexpr std::array kSpellings = {
    Spelling{u'Æ', u"ae"}, Spelling{u'æ', u"ae"}, Spelling{u'Ø', u"o"},  Spelling{u'ø', u"o"},
    Spelling{u'Œ', u"oe"}, Spelling{u'œ', u"oe"}, Spelling{u'ẞ', u"ss"}, Spelling{u'ß', u"ss"},
    Spelling{u'Đ', u"d"},  Spelling{u'đ', u"d"},  Spelling{u'Ð', u"d"},  Spelling{u'ð', u"d"},
    Spelling{u'Ł', u"l"},  Spelling{u'ł', u"l"},  Spelling{u'Þ', u"th"}, Spelling{u'þ', u"th"},
    Spelling{u'ı', u"i"},
};

const Spelling* spellingOf(UChar32 c) {
    const auto found = std::find_if(kSpellings.begin(), kSpellings.end(),
                                    [c](const Spelling& s) { return s.letter == c; });
    return found != kSpellings.end() ? &*found : nullptr;
}

void appendFoldedUnicode(std::string& folded, std::string_view utf8) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The compatibility decomposition also splits ligatures and full-width letters.
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    // If ICU fails, the text goes on undecomposed: precomposed accents then stay, but spelling and
    // case folding still apply.
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfkd->normalize(text, status) : text;
    if (U_FAILURE(status))
        decomposed = text;
    icu::UnicodeString bare;
    // Steps by code point, so a surrogate pair is read as one character.
    for (std::int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (isMark(c))
            continue;
        // Looked up after decomposition, so "Ǿ" arrives as "Ø" plus a dropped accent and becomes
        // "o".
        if (const Spelling* spelling = spellingOf(c))
            bare.append(reinterpret_cast<const UChar*>(spelling->spelled.data()),
                        static_cast<std::int32_t>(spelling->spelled.size()));
        else
            bare.append(c);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    // Appends, leaving what the string already holds.
    bare.toUTF8String(folded);
}

} // namespace

void appendFolded(std::string& folded, std::string_view utf8) {
    if (!isAscii(utf8)) {
        appendFoldedUnicode(folded, utf8);
        return;
    }
    // Earlier text in the buffer is already folded, so the loop starts behind it.
    const std::size_t start = folded.size();
    folded.append(utf8);
    for (std::size_t i = start; i < folded.size(); ++i) {
        const char c = folded[i];
        if (c >= 'A' && c <= 'Z')
            folded[i] = static_cast<char>(c - 'A' + 'a');
    }
}

std::string foldForSearch(std::string_view utf8) {
    std::string folded;
    appendFolded(folded, utf8);
    return folded;
}

} // namespace tessarind::records
