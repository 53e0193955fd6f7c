/*
 * Puts up a warning box parented to the given dialog that deletes itself when closed, so callers
 * keep no pointer to it.
 */
#include "identity/SaveFailureMessage.h"

#include <QMessageBox>

namespace tessarind::identity {

void showSaveFailure(QWidget* dialog) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Error"),
                        QStringLiteral("The change could not be saved."), QMessageBox::Ok, dialog);
    box->setObjectName(QStringLiteral("saveFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace tessarind::identity
