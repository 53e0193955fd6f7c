/*
 * Disables one window while a form made by the caller stands over it, and undoes that from the
 * form's finished signal.
 */
#include "desktop/WindowChain.h"

#include <QPointer>

namespace tessarind::desktop {

QDialog* showOver(QWidget& beneath, const std::function<QDialog*(QWidget* parent)>& create) {
    beneath.setCursor(Qt::BusyCursor);
    beneath.setEnabled(false);
    // Must not return null: the form is used at once.
    QDialog* form = create(&beneath);
    form->setCursor(Qt::ArrowCursor);
    const QPointer<QWidget> below(&beneath);
    QObject::connect(form, &QDialog::finished, &beneath, [below, form] {
        // Deferred, because the form is still emitting its signal here.
        form->deleteLater();
        if (below) {
            below->unsetCursor();
            below->setEnabled(true);
            below->activateWindow();
        }
    });
    form->show();
    return form;
}

} // namespace tessarind::desktop
