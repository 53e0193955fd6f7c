#include "forms/StoredLineEdit.h"

#include "forms/StoredTextValidator.h"

namespace tessarind::forms {

StoredLineEdit::StoredLineEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new StoredTextValidator(this));
}

} // namespace tessarind::forms
