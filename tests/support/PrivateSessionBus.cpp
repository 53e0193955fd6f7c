/*
 * Starts a dbus-daemon, reads its address from standard output and opens connections to that
 * address. A failed start or an unfinished first line leaves the address empty, which is how the
 * object shows that it has no bus.
 */
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>

namespace tessarind::testing {

namespace {

constexpr int kStartWaitMs = 10000;

const QString kSenderName = QStringLiteral("tessarind-test-screen-saver");

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(kStartWaitMs))
        return;
    // The address is the first line the daemon prints.
    QByteArray printed;
    // The line may arrive in pieces, so reading goes on until the newline; without one, left(-1)
    // below gives an empty address.
    while (!printed.contains('\n') && daemon_.waitForReadyRead(kStartWaitMs))
        printed += daemon_.readAllStandardOutput();
    address_ = QString::fromUtf8(printed.left(printed.indexOf('\n'))).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    // Qt keeps connections by name for the whole process, so the name is given up here; otherwise
    // a later bus would be handed this one's dead connection.
    QDBusConnection::disconnectFromBus(kSenderName);
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(kStartWaitMs)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

bool PrivateSessionBus::sendScreenSaverActive(bool active, const QString& interface) {
    QDBusConnection sender = connect(kSenderName);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     interface, QStringLiteral("ActiveChanged"));
    signal << active;
    return sender.isConnected() && sender.send(signal);
}

} // namespace tessarind::testing
