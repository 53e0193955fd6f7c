/*
 * A line edit whose input is checked by a StoredTextValidator it owns.
 */
#include "identity/StoredLineEdit.h"

#include "identity/StoredTextValidator.h"

namespace tessarind::identity {

StoredLineEdit::StoredLineEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new StoredTextValidator(this));
}

} // namespace tessarind::identity
