/*
 * Reduces text to a plain form in which case, accents and some special letters no longer matter,
 * so that two folded texts can be compared byte by byte. ASCII input takes a short path that
 * lowers A to Z; other input is decomposed, stripped of its marks, respelled from a table and
 * case-folded. Both the text searched and the text sought must be folded for a comparison to hold.
 */
#include "forms/SearchFold.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tessarind::forms {

namespace {

bool isAscii(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isMark(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Letters that no decomposition splits, as they are spelled in plain Latin letters, so that
// "aero" finds "Ærø" and "strasse" finds "Straße".
struct Spelling {
    // A single UTF-16 unit, so a letter that needs a surrogate pair cannot be listed.
    char16_t letter;
    std::u16string_view spelled;
};
// Both cases are listed because the lookup runs before case folding.
constexpr std::array kSpellings = {
    Spelling{u'Æ', u"ae"}, Spelling{u'æ', u"ae"}, Spelling{u'Ø', u"o"},  Spelling{u'ø', u"o"},
    Spelling{u'Œ', u"oe"}, Spelling{u'œ', u"oe"}, Spelling{u'ẞ', u"ss"}, Spelling{u'ß', u"ss"},
    Spelling{u'Đ', u"d"},  Spelling{u'đ', u"d"},  Spelling{u'Ð', u"d"},  Spelling{u'ð', u"d"},
    Spelling{u'Ł', u"l"},  Spelling{u'ł', u"l"},  Spelling{u'Þ', u"th"}, Spelling{u'þ', u"th"},
    Spelling{u'ı', u"i"},
};

const Spelling* spellingOf(QChar c) {
    const auto found = std::find_if(kSpellings.begin(), kSpellings.end(),
                                    [c](const Spelling& s) { return s.letter == c.unicode(); });
    return found != kSpellings.end() ? &*found : nullptr;
}

QString spelledOut(const QString& text) {
    // Text without such letters, the common case, is returned without building a new string.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return spellingOf(c) != nullptr; }))
        return text;
    QString spelled;
    spelled.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (const Spelling* spelling = spellingOf(c))
            spelled += QStringView(spelling->spelled);
        else
            spelled += c;
    }
    return spelled;
}

void appendFoldedUnicode(std::string& folded, const QString& text) {
    // The compatibility decomposition also splits ligatures and full-width letters.
    QString bare = text.normalized(QString::NormalizationForm_KD);
    // After decomposition an accent is a character of its own: "É" is now "E" plus a mark, and
    // dropping the mark leaves "E". The respelling has to follow, so that "ǽ", bared to "æ", still
    // becomes "ae".
    bare.removeIf(isMark);
    folded += spelledOut(bare).toCaseFolded().toStdString();
}

} // namespace

// Adds to what `folded` already holds and does not clear it. For ASCII both paths give the same
// result; the short one just saves the conversions.
void appendFolded(std::string& folded, std::string_view utf8) {
    if (!isAscii(utf8)) {
        appendFoldedUnicode(folded, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    // Lowering starts at the added part, leaving the earlier content alone.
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

std::string foldForSearch(const QString& text) {
    std::string folded;
    appendFoldedUnicode(folded, text);
    return folded;
}

} // namespace tessarind::forms
