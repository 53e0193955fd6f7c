/*
 * Finds the session type with two chained asynchronous D-Bus calls: the first turns the process id
 * into a session object path, the second reads that session's property. Replies arrive through the
 * event loop, so one must be running. `context` owns the pending watchers and receives their
 * signals; if it is destroyed first, `answer` is not called.
 */
#include "platform/qt/SessionType.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <memory>

namespace tessarind::platform {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");

void askType(QDBusConnection system, const QString& sessionPath, QObject* context,
             const std::function<void(const QString&)>& answer) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogin, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("Type");
    auto* pending = new QDBusPendingCallWatcher(system.asyncCall(call), context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context,
                     [answer](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<QDBusVariant> reply = *finished;
                         finished->deleteLater();
                         // Properties.Get wraps its result in a variant, so value() gives the
                         // wrapper and variant() the content.
                         answer(reply.isError() ? QString() : reply.value().variant().toString());
                     });
}

} // namespace

void askSessionType(std::optional<QDBusConnection> system, QObject* context,
                    std::function<void(const QString&)> answer) {
    if (!system || !system->isConnected()) {
        // Deferred to the event loop, so that `answer` doesn't run before this function returns,
        // just as with a real reply.
        QTimer::singleShot(0, context, [answer] { answer(QString()); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kLogin, QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
    // The method takes an unsigned 32-bit integer; the qint64 of applicationPid() would be sent
    // with another D-Bus signature.
    call << static_cast<quint32>(QCoreApplication::applicationPid());
    auto* pending = new QDBusPendingCallWatcher(system->asyncCall(call), context);
    // The connection is captured by copy, because the parameter is gone when the reply arrives.
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context,
                     [bus = *system, context, answer](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                         // Deleted later, since the watcher is still emitting the signal being
                         // handled.
                         finished->deleteLater();
                         if (reply.isError())
                             answer(QString());
                         else
                             askType(bus, reply.value().path(), context, answer);
                     });
}

} // namespace tessarind::platform
