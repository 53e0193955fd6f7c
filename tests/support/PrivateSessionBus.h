#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace tessarind::testing {

// A session bus of the test's own: a dbus-daemon started with an argument vector and
// stopped with the object, so that no signal reaches or leaves the desktop's bus.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // False when the daemon did not start or gave no address.
    bool isRunning() const { return !address_.isEmpty(); }

    // A new connection to the bus, under a name of its own.
    QDBusConnection connect(const QString& name) const;

    // Sends the screen saver's ActiveChanged(active) from a connection of its own, as the
    // desktop's screen saver does, under `interface`.
    bool
    sendScreenSaverActive(bool active,
                          const QString& interface = QStringLiteral("org.freedesktop.ScreenSaver"));

private:
    QProcess daemon_;
    QString address_;
};

} // namespace tessarind::testing
