#pragma once

#include "forms/StoredLineEdit.h"

namespace tessarind::forms {

// A password box: shows "*" for every character, whatever the desktop style would use, and
// like every password box it lets nothing be copied or dragged out of it.
class PasswordLineEdit : public StoredLineEdit {
    Q_OBJECT
public:
    explicit PasswordLineEdit(QWidget* parent = nullptr);
};

} // namespace tessarind::forms
