#include "forms/PlainBoxTexts.h"

#include "forms/PasswordLineEdit.h"
#include "forms/WipedText.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace tessarind::forms {

namespace {

bool isPlainTextBox(const QLineEdit& box) {
    // A number box's own line is kept as the number box's value.
    return !box.objectName().isEmpty() && !box.isReadOnly() &&
           qobject_cast<const PasswordLineEdit*>(&box) == nullptr &&
           box.echoMode() == QLineEdit::Normal &&
           qobject_cast<const QAbstractSpinBox*>(box.parentWidget()) == nullptr;
}

} // namespace

PlainBoxTexts plainBoxTextsOf(const QWidget& window) {
    PlainBoxTexts texts;
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (isPlainTextBox(*box)) {
            const QString text = box->text();
            // A copy of its own, so that wiping it later touches no buffer the box shares.
            texts.push_back({box->objectName(), QString(text.constData(), text.size())});
        }
    }
    for (const QSpinBox* box : window.findChildren<QSpinBox*>()) {
        if (!box->objectName().isEmpty() && !box->isReadOnly())
            texts.push_back({box->objectName(), QString::number(box->value())});
    }
    return texts;
}

void restorePlainBoxTexts(QWidget& window, const PlainBoxTexts& texts) {
    for (const PlainBoxText& kept : texts) {
        // A copy of its own again: the kept text is wiped once it is given back.
        if (auto* box = window.findChild<QLineEdit*>(kept.box);
            box != nullptr && isPlainTextBox(*box))
            box->setText(QString(kept.text.constData(), kept.text.size()));
        else if (auto* number = window.findChild<QSpinBox*>(kept.box))
            number->setValue(kept.text.toInt());
    }
}

void wipePlainBoxTexts(PlainBoxTexts& texts) {
    for (PlainBoxText& kept : texts)
        wipeText(kept.text);
    texts.clear();
}

} // namespace tessarind::forms
