/*
 * Sets two application-wide names through Qt's static setters; TESSARIND_DESKTOP_ID must expand to
 * a string literal.
 */
#include "desktop/DesktopIdentity.h"

#include <QGuiApplication>

namespace tessarind::desktop {

void nameProgramToTheDesktop() {
    QCoreApplication::setApplicationName(QStringLiteral("Tessarind"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARIND_DESKTOP_ID));
}

} // namespace tessarind::desktop
