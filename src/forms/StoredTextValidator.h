#pragma once

#include <QValidator>

namespace tessarind::forms {

// Keeps a text box to what the working copy gives back exactly: at most 255 characters
// (counted as Unicode code points, a character never split) and no line break or NUL, which
// a stored value cannot hold. Text that goes beyond the limit is cut at the cursor, so an
// insertion keeps only what fits and the text around it stays as it was.
class StoredTextValidator : public QValidator {
    Q_OBJECT
public:
    explicit StoredTextValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};

} // namespace tessarind::forms
