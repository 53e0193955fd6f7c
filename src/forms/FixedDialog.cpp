#include "forms/FixedDialog.h"

#include "forms/TypedChange.h"
#include "forms/WipedText.h"

namespace tessarind::forms {

FixedDialog::FixedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setSizeGripEnabled(false);
    // Every form of this program is one: a lock keeps what the user typed into it.
    countTypedChanges(*this);
}

FixedDialog::~FixedDialog() {
    // The boxes are still there: the children go only once QWidget's destructor runs.
    wipePasswordBoxes(*this);
}

void FixedDialog::reject() {}

} // namespace tessarind::forms
