// The session-lock watcher on a private session bus: which screen-saver signals it takes for
// a lock of the desktop session.
#include "platform/SessionLockWatcher.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using tessarind::platform::SessionLockWatcher;
using tessarind::testing::PrivateSessionBus;

class TestSessionLockWatcher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void screenSaverSignals_data();
    void screenSaverSignals();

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

QTEST_MAIN(TestSessionLockWatcher)
#include "tst_sessionlockwatcher.moc"
