#include "forms/SearchFold.h"

#include <algorithm>

namespace tessarind::forms {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isMark(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

void appendFoldedUnicode(std::string& folded, const QString& text) {
    // The compatibility decomposition also splits ligatures and full-width letters.
    QString bare = text.normalized(QString::NormalizationForm_KD);
    bare.removeIf(isMark);
    folded += bare.toCaseFolded().toStdString();
}

} // namespace

void appendFolded(std::string& folded, std::string_view utf8) {
    if (!isAscii(utf8)) {
        appendFoldedUnicode(folded, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return;
    }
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
