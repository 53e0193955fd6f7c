#pragma once

#include <QIcon>
#include <QPixmap>

namespace tessarind::desktop {

// The program's icon in every size it is drawn in, for window frames.
QIcon programIcon();

// The 32-pixel picture of the icon that the About box shows.
QPixmap programPicture();

} // namespace tessarind::desktop
