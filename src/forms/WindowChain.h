#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

namespace tessarind::forms {

// How showOver() opens a form.
struct OverOptions {
    // Names the form until it finishes (null from then on), so that a second command does not
    // open another.
    QPointer<QDialog>* openForm = nullptr;
    // The window beneath shows the arrow with the hourglass, the form the arrow.
    bool busyPointer = false;
};

// Shows a form over the window beneath it without making it modal: the window beneath
// refuses input until the form finishes; then it takes input again and is activated with the
// keyboard back on the widget that had it, and the form is deleted. The form is raised and given the keyboard as it opens.
//
// `create` makes the form as a child of the window beneath; it is called once that window
// is disabled, so that the new form is not disabled with it.
QDialog* showOver(QWidget& beneath, const std::function<QDialog*(QWidget* parent)>& create,
                  OverOptions options = {});

} // namespace tessarind::forms
