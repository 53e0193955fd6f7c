#include "forms/AccessibleName.h"

#include <QLabel>
#include <QWidget>

namespace tessarind::forms {

QString withoutAccelerator(const QString& caption) {
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A mark stands for the character after it: "&N" is "N", "&&" is "&".
        if (caption.at(i) == u'&' && ++i == caption.size())
            break;
        spoken.append(caption.at(i));
    }
    return spoken;
}

void nameAfterLabel(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    control->setAccessibleName(withoutAccelerator(label->text()));
}

} // namespace tessarind::forms
