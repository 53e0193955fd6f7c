/*
 * A titled dialog without a close button, whose empty reject() keeps Escape from ending it.
 */
#include "identity/FixedDialog.h"

namespace tessarind::identity {

FixedDialog::FixedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setSizeGripEnabled(false);
}

void FixedDialog::reject() {}

} // namespace tessarind::identity
