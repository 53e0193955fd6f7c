#pragma once

#include "identity/StoredLineEdit.h"

namespace tessarind::identity {

// A password box: shows "*" for every character, whatever the desktop style would use, and
// like every password box it lets nothing be copied or dragged out of it.
class PasswordLineEdit : public StoredLineEdit {
    Q_OBJECT
public:
    explicit PasswordLineEdit(QWidget* parent = nullptr);
};

} // namespace tessarind::identity
