#pragma once

#include <QString>
#include <QWidget>

namespace tessarind::desktop {

// A title bar without title text. Qt puts the program's name into a title that is empty, so
// the title is a single blank instead.
inline void setBlankTitle(QWidget& window) {
    window.setWindowTitle(QStringLiteral(" "));
}

} // namespace tessarind::desktop
