/*
 * Builds the targets for mail and web links from the credits' constants and hands a target to the
 * shell opener on behalf of a window.
 */
#include "desktop/HyperDec.h"

#include "desktop/Credits.h"

#include <QWidget>

namespace tessarind::desktop {

void shellOpen(platform::ShellOpener& shell, QWidget* owner, const QString& target) {
    // The owner may be a label or menu inside a form, so its top-level window supplies the handle;
    // no owner gives 0.
    shell.open({
        .ownerWindow = owner != nullptr ? static_cast<std::uintptr_t>(owner->window()->winId()) : 0,
        .operation = "open",
        .file = target.toStdString(),
        .parameters = "1",
        .directory = "1",
        .showCommand = 1,
    });
}

QString mailTarget(const QString& displayName, const QString& address) {
    return QStringLiteral("mailto:") + displayName + QLatin1Char('<') + address + QLatin1Char('>');
}

QString authorDisplayName() {
    return QStringLiteral("Marrowind Software/ ") + QString::fromUtf8(credits::kAuthorName);
}

QString makerWebAddress() {
    return QString::fromUtf8(credits::kMakerWebAddress);
}

QString makerSiteTarget() {
    const QString address = makerWebAddress();
    const qsizetype schemeEnd = address.indexOf(QStringLiteral("://"));
    // Skips the three characters of the separator: found at index 4, the rest starts at 7. Without
    // one the address stays whole.
    return schemeEnd < 0 ? address : address.mid(schemeEnd + 3);
}

} // namespace tessarind::desktop
