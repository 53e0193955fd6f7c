#pragma once

#include <QDialog>

#include <functional>

namespace tessarind::desktop {

// Shows a form over the window beneath it without making it modal, the way the About box
// and the credits form open: the window beneath shows the arrow with the hourglass and
// refuses input, the form shows the arrow. When the form finishes, the window beneath gets
// back its default pointer and its input, and the form is deleted.
//
// `create` makes the form as a child of the window beneath; it is called once that window
// is disabled, so that the new form is not disabled with it.
QDialog* showOver(QWidget& beneath, const std::function<QDialog*(QWidget* parent)>& create);

} // namespace tessarind::desktop
