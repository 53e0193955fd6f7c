#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessarind::platform {

// Asks logind, on the system bus, for the type of this process's login session ("x11",
// "wayland", "tty"...), without waiting for it; `answer` hears an empty text where there is no
// bus, no logind or no session.
void askSessionType(std::optional<QDBusConnection> system, QObject* context,
                    std::function<void(const QString&)> answer);

} // namespace tessarind::platform
