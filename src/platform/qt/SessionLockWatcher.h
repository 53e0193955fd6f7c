#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessarind::platform {

// Tells when the desktop session locks: the screen saver's ActiveChanged(true) on the session
// bus (under its freedesktop and its GNOME name) and, where logind runs, the Lock signal of
// this process's login session on the system bus.
class SessionLockWatcher : public QObject {
    Q_OBJECT
public:
    // The buses to listen on; either may be missing.
    struct Buses {
        std::optional<QDBusConnection> session;
        std::optional<QDBusConnection> system;
    };
    using BusSource = std::function<Buses()>;

    // The buses are asked for at start(), so that nothing connects to them before the
    // program needs to hear from them.
    explicit SessionLockWatcher(BusSource buses, QObject* parent = nullptr);

    // Begins listening; later calls do nothing.
    void start();

signals:
    void sessionLocked();

    // QtDBus delivers a bus signal only to a slot named by its signature.
private slots:
    void screenSaverActiveChanged(bool active);
    void loginSessionLocked();

private:
    void watchLoginSession(QDBusConnection system);

    BusSource buses_;
    bool started_ = false;
};

// The desktop's session and system buses.
std::shared_ptr<SessionLockWatcher> desktopSessionLockWatcher();
// A watcher that listens to nothing, for windows that must not hear the desktop.
std::shared_ptr<SessionLockWatcher> deafSessionLockWatcher();

} // namespace tessarind::platform
