/*
 * Builds the fixed messages that Main's lock and unlock pass to tell(); showing them is left to
 * the message service.
 */
#include "mainwin/LockMessages.h"

namespace tessarind::mainwin {

forms::Message changedRecordGone() {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("The record you were changing is no longer in the store. What you "
                           "typed is shown as a new record: choose Add to keep it."),
            QMessageBox::Information};
}

// Main::lockRecords returns right after telling this, before it closes a window or empties a grid.
forms::Message lockFailure() {
    return {QStringLiteral("Error"),
            QStringLiteral("The records could not be written to the store, so Tessarind was not "
                           "locked."),
            QMessageBox::Warning};
}

// Main::unlockConfirmed follows this with a new login form.
forms::Message unlockFailure() {
    return {QStringLiteral("Error"),
            QStringLiteral("Tessarind.ini could not be read. Tessarind stays locked."),
            QMessageBox::Warning};
}

} // namespace tessarind::mainwin
