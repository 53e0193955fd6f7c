#include "forms/FixedDialog.h"

namespace tessarind::forms {

FixedDialog::FixedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setSizeGripEnabled(false);
}

void FixedDialog::reject() {}

} // namespace tessarind::forms
