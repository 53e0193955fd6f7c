#include "forms/StoredTextValidator.h"

#include "records/ProfileAccess.h"

namespace tessarind::forms {

namespace {

bool cannotBeStored(QChar character) {
    return character == u'\r' || character == u'\n' || character == u'\0';
}

qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Removes the characters that cannot be stored, moving the cursor with the text.
void removeUnstorable(QString& text, int& pos) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (!cannotBeStored(text.at(i)))
            continue;
        text.remove(i, 1);
        if (i < pos)
            --pos;
    }
}

// Removes whole characters just before the cursor (the end of what was typed or pasted) until
// the text holds no more than `limit` characters; at the start of the text it cuts the end.
void cutToLimit(QString& text, int& pos, qsizetype limit) {
    qsizetype excess = codePointCount(text) - limit;
    while (excess > 0) {
        qsizetype end = pos > 0 ? pos : text.size();
        qsizetype start = end - 1;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
        text.remove(start, end - start);
        if (pos > 0)
            pos = static_cast<int>(start);
        --excess;
    }
}

} // namespace

StoredTextValidator::StoredTextValidator(QObject* parent) : QValidator(parent) {}

QValidator::State StoredTextValidator::validate(QString& input, int& pos) const {
    removeUnstorable(input, pos);
    cutToLimit(input, pos, static_cast<qsizetype>(records::kMaxValueCharacters));
    return Acceptable;
}

} // namespace tessarind::forms
