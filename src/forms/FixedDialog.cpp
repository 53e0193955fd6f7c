#include "forms/FixedDialog.h"

#include "forms/TypedChange.h"

namespace tessarind::forms {

FixedDialog::FixedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setSizeGripEnabled(false);
    // Every form of this program is one: what the user types into it is never thrown away
    // unasked.
    countTypedChanges(*this);
}

void FixedDialog::reject() {}

} // namespace tessarind::forms
