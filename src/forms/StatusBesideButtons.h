#pragma once

#include <QRect>

class QLabel;
class QStatusBar;
class QWidget;

namespace tessarind::forms {

// Where a form's buttons reach into its status bar's strip: the buttons are drawn over the
// bar, and the bar's message is shown, wrapped over as many lines as it needs, in `freePart`
// (the strip beside the buttons, up to their top edge) instead of across the bar under them.
// The bar keeps its place and its message. Returns the label that shows it ("StatusText").
QLabel* showStatusBesideButtons(QStatusBar& bar, QWidget& form, const QRect& freePart);

} // namespace tessarind::forms
