/*
 * Guards a dialog with a QPointer, which turns null if the announcement deletes the dialog.
 */
#include "forms/FinishAfter.h"

#include <QDialog>
#include <QPointer>

namespace tessarind::forms {

void finishAfter(QDialog& dialog, int result, const std::function<void()>& announce) {
    const QPointer<QDialog> self(&dialog);
    announce();
    if (self)
        self->done(result);
}

} // namespace tessarind::forms
