/*
 * Loads the icon's pictures from Qt resources; size 48, for instance, comes from
 * ":/icons/tessarind-48.png", registered as 48 by 48.
 */
#include "desktop/ProgramIcon.h"

#include <QString>

namespace tessarind::desktop {

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/tessarind-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap programPicture() {
    return QPixmap(QStringLiteral(":/icons/tessarind-32.png"));
}

} // namespace tessarind::desktop
