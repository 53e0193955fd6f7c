/*
 * Reports a locked desktop session as one signal, fed by two D-Bus sources: screen savers on the
 * session bus and logind on the system bus. start() obtains the buses from the function given at
 * construction and subscribes at once to the screen savers, while logind is first asked for the
 * path of this process's session. Both slots end in sessionLocked, so one lock that both sources
 * report emits it twice.
 */
#include "platform/qt/SessionLockWatcher.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace tessarind::platform {

namespace {

const QString kActiveChanged = QStringLiteral("ActiveChanged");
// The screen savers' interfaces; the path differs between desktops, so any path is heard.
const QString kScreenSaverInterfaces[] = {QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("org.gnome.ScreenSaver")};

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

SessionLockWatcher::SessionLockWatcher(BusSource buses, QObject* parent)
    : QObject(parent), buses_(std::move(buses)) {}

void SessionLockWatcher::start() {
    if (started_)
        return;
    // Set before the buses are obtained, so a second call neither doubles the subscriptions nor
    // retries a bus that was not connected.
    started_ = true;
    Buses buses = buses_();
    if (buses.session && buses.session->isConnected()) {
        for (const QString& interface : kScreenSaverInterfaces) {
            // The slot is looked up by its text at run time: renaming it or changing its parameter
            // breaks this without a compile error.
            buses.session->connect(QString(), QString(), interface, kActiveChanged, this,
                                   SLOT(screenSaverActiveChanged(bool)));
        }
    }
    if (buses.system && buses.system->isConnected())
        watchLoginSession(*buses.system);
}

void SessionLockWatcher::watchLoginSession(QDBusConnection system) {
    // The session's path is asked for without waiting: a slow or absent logind must not hold
    // the window up.
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kLoginManager,
                                                       QStringLiteral("GetSessionByPID"));
    // D-Bus matches argument types exactly, and logind takes the process id as an unsigned 32-bit
    // number.
    call << static_cast<quint32>(QCoreApplication::applicationPid());
    // Owned by this object, so that destroying it before the reply also ends the wait and the
    // lambda does not run on a dead object.
    auto* pending = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, system](QDBusPendingCallWatcher* finished) mutable {
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                finished->deleteLater();
                // Not in a login session (or no logind): only the screen saver is heard.
                if (reply.isError())
                    return;
                system.connect(kLogin, reply.value().path(), kLoginSession, QStringLiteral("Lock"),
                               this, SLOT(loginSessionLocked()));
            });
}

void SessionLockWatcher::screenSaverActiveChanged(bool active) {
    // The same signal arrives with false when the screen saver ends, which is no lock.
    if (active)
        emit sessionLocked();
}

void SessionLockWatcher::loginSessionLocked() {
    emit sessionLocked();
}

std::shared_ptr<SessionLockWatcher> desktopSessionLockWatcher() {
    return std::make_shared<SessionLockWatcher>([] {
        return SessionLockWatcher::Buses{QDBusConnection::sessionBus(),
                                         QDBusConnection::systemBus()};
    });
}

// With both buses left empty, start() subscribes to nothing.
std::shared_ptr<SessionLockWatcher> deafSessionLockWatcher() {
    return std::make_shared<SessionLockWatcher>([] { return SessionLockWatcher::Buses{}; });
}

} // namespace tessarind::platform
