/*
 * Builds a dialog's outer frame: a status bar and a gapless vertical layout.
 */
#include "forms/FormStack.h"

#include <QStatusBar>
#include <QVBoxLayout>

namespace tessarind::forms {

QStatusBar* addStatusBar(QWidget* dialog) {
    auto* bar = new QStatusBar(dialog);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    return bar;
}

void stackFormAndStatusBar(QWidget* dialog, QWidget* form, QStatusBar* statusBar) {
    // The layout installs itself on the dialog, which must not have one yet.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dialog follows the layout's size hint, so a form of placed controls must bring its own
    // size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(form);
    if (statusBar != nullptr)
        layout->addWidget(statusBar);
}

} // namespace tessarind::forms
