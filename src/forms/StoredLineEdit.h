#pragma once

#include <QLineEdit>

namespace tessarind::forms {

// A text box whose every accepted text reads back from the working copy exactly as it
// stands: see StoredTextValidator.
class StoredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit StoredLineEdit(QWidget* parent = nullptr);
};

} // namespace tessarind::forms
