#pragma once

#include <QString>

class QWidget;

namespace tessarind::forms {

// Overwrites the characters of `text` in its buffer, for every holder of that buffer, and
// empties it: a secret is gone from memory then, not only let go. Only for a text that no
// holder still needs.
inline void wipeText(QString& text) noexcept {
    QString::DataPointer& data = text.data_ptr();
    // A literal has no buffer of its own (it lies in read-only memory): nothing to wipe.
    if (data.d_ptr() != nullptr) {
        // The whole buffer, before and past the text too: it may still hold what was removed
        // from it. Volatile, so that the compiler keeps the writes to memory that is freed
        // right after.
        auto* chars = reinterpret_cast<volatile char16_t*>(const_cast<QChar*>(text.constData()) -
                                                           data.freeSpaceAtBegin());
        for (qsizetype i = 0; i < data.constAllocatedCapacity(); ++i)
            chars[i] = 0;
    }
    text = QString();
}

// Wipes the text of every password box of `window` (wipeText()) and empties the box with its
// undo history.
void wipePasswordBoxes(QWidget& window);

} // namespace tessarind::forms
