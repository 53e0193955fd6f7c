#include "forms/StatusBesideButtons.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>

namespace tessarind::forms {

QLabel* showStatusBesideButtons(QStatusBar& bar, QWidget& form, const QRect& freePart) {
    auto* text = new QLabel(&form);
    text->setObjectName(QStringLiteral("StatusText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    text->setGeometry(freePart);
    text->setText(bar.currentMessage());
    QObject::connect(&bar, &QStatusBar::messageChanged, text, &QLabel::setText);
    // The bar itself draws its message in a colour that does not show: the label says it.
    QPalette quiet = bar.palette();
    quiet.setColor(QPalette::WindowText, Qt::transparent);
    bar.setPalette(quiet);
    text->raise();
    for (QPushButton* button : form.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->raise();
    return text;
}

} // namespace tessarind::forms
