#include "forms/WindowChain.h"

namespace tessarind::forms {

QDialog* showOver(QWidget& beneath, const std::function<QDialog*(QWidget* parent)>& create,
                  OverOptions options) {
    if (options.busyPointer)
        beneath.setCursor(Qt::BusyCursor);
    // Disabling the window takes the keyboard from its widget, and activating it again would
    // give the keyboard to the first widget in the tab order: remembered to give it back.
    const QPointer<QWidget> focused(beneath.focusWidget());
    beneath.setEnabled(false);
    QDialog* form = create(&beneath);
    if (options.busyPointer)
        form->setCursor(Qt::ArrowCursor);
    if (options.openForm != nullptr)
        *options.openForm = form;
    const QPointer<QWidget> below(&beneath);
    QObject::connect(
        form, &QDialog::finished, &beneath,
        [below, focused, form, openForm = options.openForm, busy = options.busyPointer] {
            form->deleteLater();
            if (openForm != nullptr)
                *openForm = nullptr;
            if (below) {
                if (busy)
                    below->unsetCursor();
                below->setEnabled(true);
                if (focused && focused->isEnabled())
                    focused->setFocus(Qt::OtherFocusReason);
                below->activateWindow();
            }
        });
    form->show();
    // The window beneath, now disabled, must not keep the keyboard.
    form->raise();
    form->activateWindow();
    return form;
}

} // namespace tessarind::forms
