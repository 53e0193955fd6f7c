// A later start of the real program in the folder of a running instance: it brings the
// window the user is at forward (the main window, an open dialog, the login form while
// locked), ends at once and touches no file of the folder.
#include "identity/Identify.h"
#include "mainwin/LaterStarts.h"
#include "support/BuiltPrograms.h"
#include "support/FolderSnapshot.h"
#include "support/MainTestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using tessarind::mainwin::LaterStartListener;
using tessarind::mainwin::Main;
using tessarind::testing::folderSnapshot;

class TestLaterStarts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aLaterStartBringsTheCurrentWindowForward_data();
    void aLaterStartBringsTheCurrentWindowForward();

private:
    QTemporaryDir runtime_;
};

void TestLaterStarts::initTestCase() {
    // The runtime folder that the window toolkit finds, here and in the later start.
    QVERIFY(runtime_.isValid());
    QVERIFY(::chmod(runtime_.path().toLocal8Bit().constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
}

void TestLaterStarts::aLaterStartBringsTheCurrentWindowForward_data() {
    QTest::addColumn<QString>("userIsAt");
    QTest::newRow("main window") << QStringLiteral("main");
    QTest::newRow("a dialog") << QStringLiteral("dialog");
    QTest::newRow("locked") << QStringLiteral("login");
}

void TestLaterStarts::aLaterStartBringsTheCurrentWindowForward() {
    QFETCH(QString, userIsAt);
    auto running = tessarind::testing::loggedInMain("[General]\nUName=Ann\nPWord=pw\n");
    QVERIFY(running);
    Main& main = *running->main;
    const LaterStartListener listener(main, running->folder.path());
    QVERIFY(listener.isListening());

    if (userIsAt == QStringLiteral("dialog")) {
        QVERIFY(tessarind::testing::trigger(main, "cmdNewEntry"));
    } else if (userIsAt == QStringLiteral("login")) {
        main.lockRequested(Main::LockCause::Command);
        QTRY_VERIFY(main.isLocked());
    }
    const bool atMain = userIsAt == QStringLiteral("main");
    QTRY_VERIFY(QApplication::activeWindow() != nullptr &&
                (QApplication::activeWindow() == &main) == atMain);
    QWidget* const userWindow = QApplication::activeWindow();
    if (userIsAt == QStringLiteral("login"))
        QVERIFY(qobject_cast<tessarind::identity::Identify*>(userWindow) != nullptr);

    // Another program's window has the keyboard.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);

    std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, running->folder.file("Tessarind"));
    const auto before = folderSnapshot(running->folder.path());
    QProcess later;
    later.start(QString::fromStdString(running->folder.file("Tessarind").string()), {});
    QVERIFY(later.waitForStarted());
    // This event loop answers the later start while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(later.state() == QProcess::NotRunning, 20000);
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    QTRY_COMPARE(QApplication::activeWindow(), userWindow);
    QVERIFY(folderSnapshot(running->folder.path()) == before);
    QVERIFY(running->messages->texts().isEmpty());
}

QTEST_MAIN(TestLaterStarts)
#include "tst_laterstarts.moc"
