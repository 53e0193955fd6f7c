// The session-lock watcher on a private bus: which screen-saver signals it takes for a lock of
// the desktop session, and which of logind's (the private bus standing in for the system bus,
// a small login manager of the test's own answering on it).
#include "platform/qt/SessionLockWatcher.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using tessarind::platform::SessionLockWatcher;
using tessarind::testing::PrivateSessionBus;

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kOurSession = QStringLiteral("/org/freedesktop/login1/session/_31");

// The part of logind's manager that the watcher asks: the login session of a process.
class LoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    uint askedFor = 0;

public slots:
    QDBusObjectPath GetSessionByPID(uint pid) {
        askedFor = pid;
        return QDBusObjectPath(kOurSession);
    }
};

// A session signal of logind's interface, sent from `from`; returns once the bus has
// delivered it, so that a later signal from another connection arrives after it.
bool sendSessionSignal(QDBusConnection from, const QString& path, const QString& name) {
    const QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.login1.Session"), name);
    if (!from.send(signal))
        return false;
    from.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    return true;
}

// Connections to the private bus, closed at the end of a test row.
struct BusNames {
    QStringList all;
    ~BusNames() {
        for (const QString& name : all)
            QDBusConnection::disconnectFromBus(name);
    }
};

} // namespace

class TestSessionLockWatcher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenSaverSignals_data();
    void screenSaverSignals();
    void loginSessionSignals_data();
    void loginSessionSignals();

private:
    std::unique_ptr<PrivateSessionBus> bus_;
    int connections_ = 0;
};

void TestSessionLockWatcher::initTestCase() {
    bus_ = std::make_unique<PrivateSessionBus>();
    QVERIFY(bus_->isRunning());
}

void TestSessionLockWatcher::cleanupTestCase() {
    bus_.reset();
}

void TestSessionLockWatcher::screenSaverSignals_data() {
    QTest::addColumn<QString>("interface");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("locks");
    const QString freedesktop = QStringLiteral("org.freedesktop.ScreenSaver");
    QTest::newRow("screen saver on") << freedesktop << true << true;
    QTest::newRow("screen saver off") << freedesktop << false << false;
    QTest::newRow("GNOME's screen saver on")
        << QStringLiteral("org.gnome.ScreenSaver") << true << true;
    QTest::newRow("another interface")
        << QStringLiteral("org.example.ScreenSaver") << true << false;
}

void TestSessionLockWatcher::screenSaverSignals() {
    QFETCH(QString, interface);
    QFETCH(bool, active);
    QFETCH(bool, locks);
    const QString name = QStringLiteral("tessarind-test-watcher-%1").arg(++connections_);
    SessionLockWatcher watcher([this, name] {
        return SessionLockWatcher::Buses{bus_->connect(name), std::nullopt};
    });
    QSignalSpy locked(&watcher, &SessionLockWatcher::sessionLocked);
    watcher.start();
    // Returns once the bus has the watcher's match rules.
    bus_->connect(name).interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    QVERIFY(bus_->sendScreenSaverActive(active, interface));
    // A lock after it, from the same sender, arrives after it: once that is heard, so has
    // been the signal under test.
    QVERIFY(bus_->sendScreenSaverActive(true));
    const int expected = locks ? 2 : 1;
    QTRY_COMPARE(locked.size(), expected);
    QTest::qWait(50);
    QCOMPARE(locked.size(), expected);
    QDBusConnection::disconnectFromBus(name);
}

void TestSessionLockWatcher::loginSessionSignals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("fromLogind");
    QTest::addColumn<bool>("locks");
    const QString lock = QStringLiteral("Lock");
    QTest::newRow("our session locks") << kOurSession << lock << true << true;
    QTest::newRow("another session locks")
        << QStringLiteral("/org/freedesktop/login1/session/_32") << lock << true << false;
    QTest::newRow("our session unlocks")
        << kOurSession << QStringLiteral("Unlock") << true << false;
    QTest::newRow("a Lock not sent by logind") << kOurSession << lock << false << false;
}

void TestSessionLockWatcher::loginSessionSignals() {
    QFETCH(QString, path);
    QFETCH(QString, signal);
    QFETCH(bool, fromLogind);
    QFETCH(bool, locks);
    // Closed when the row ends, however it ends, after the connections below have gone: a
    // name logind still held would fail the next row.
    const QString suffix = QString::number(++connections_);
    const BusNames names{{QStringLiteral("tessarind-test-logind-") + suffix,
                          QStringLiteral("tessarind-test-watcher-") + suffix,
                          QStringLiteral("tessarind-test-impostor-") + suffix}};
    QDBusConnection logind = bus_->connect(names.all[0]);
    LoginManager manager;
    QVERIFY(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                  QDBusConnection::ExportAllSlots));
    QVERIFY(logind.registerService(kLogin));
    const QString name = names.all[1];
    SessionLockWatcher watcher([this, name] {
        return SessionLockWatcher::Buses{std::nullopt, bus_->connect(name)};
    });
    QSignalSpy locked(&watcher, &SessionLockWatcher::sessionLocked);
    watcher.start();

    // The watcher asks logind for this process's session without waiting: locks of that
    // session are sent until the first is heard.
    QTRY_VERIFY(
        (sendSessionSignal(logind, kOurSession, QStringLiteral("Lock")), !locked.isEmpty()));
    QCOMPARE(manager.askedFor, static_cast<uint>(QCoreApplication::applicationPid()));
    // QTRY_VERIFY evaluates its condition more often than it reports, so locks of the loop
    // may still be on their way. The watcher's connection answers a ping only after every
    // message the same sender sent before it: once the answer is back, they have all been
    // handed to the watcher, and the events they posted are run now.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        bus_->connect(name).baseService(), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QCOMPARE(logind.call(ping).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    locked.clear();

    QDBusConnection impostor = bus_->connect(names.all[2]);
    QVERIFY(sendSessionSignal(fromLogind ? logind : impostor, path, signal));
    QVERIFY(sendSessionSignal(logind, kOurSession, QStringLiteral("Lock")));
    const int expected = locks ? 2 : 1;
    QTRY_COMPARE(locked.size(), expected);
    QTest::qWait(50);
    QCOMPARE(locked.size(), expected);
}

QTEST_MAIN(TestSessionLockWatcher)
#include "tst_sessionlockwatcher.moc"
