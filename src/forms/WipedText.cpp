#include "forms/WipedText.h"

#include "forms/PasswordLineEdit.h"
#include "forms/TypedChange.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

namespace tessarind::forms {

void wipePasswordBoxes(QWidget& window) {
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (qobject_cast<PasswordLineEdit*>(box) == nullptr && box->echoMode() == QLineEdit::Normal)
            continue;
        // The copy shares the box's buffer (and its display text's): wiping it wipes theirs.
        QString text = box->text();
        wipeText(text);
        // setText() empties the undo history too, which clear() would keep. Nobody hears of
        // it: the window is going (its own slots may be gone already).
        const QSignalBlocker quiet(box);
        box->setText(QString());
        wipeOpeningText(*box);
    }
}

} // namespace tessarind::forms
