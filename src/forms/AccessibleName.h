#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tessarind::forms {

// A caption as a screen reader speaks it: without its accelerator mark ("&Name" reads
// "Name"; "&&" is a literal "&").
QString withoutAccelerator(const QString& caption);

// Gives `control` the label's text as its accessible name and makes the label its buddy, so
// that a screen reader announces the box by what the label beside it says.
void nameAfterLabel(QLabel* label, QWidget* control);

} // namespace tessarind::forms
