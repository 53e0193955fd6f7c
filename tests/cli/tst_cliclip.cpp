// clip on a virtual X display, seen from another program there: the clipboard holds the
// value marked secret, and is cleared after the wait or at once on Ctrl+C. Skipped where no
// virtual X server or xdotool is installed.
#include "CliRun.h"
#include "support/ClipboardReader.h"
#include "support/VirtualDesktop.h"

#include <QTest>

#include <csignal>

using tessarind::testing::CliFolder;
using tessarind::testing::ClipboardReader;
using tessarind::testing::VirtualDesktop;

namespace {

// Test-only dummy secrets.
const std::string kStore = "[General]\nUName=alice\nPWord=pw 1\n"
                           "[Options]\nClipboardSeconds=2\n"
                           "[Web]\nNumber=1\n"
                           "SN1=Bank\nSA1=bank.example\nUN1=robin\nPW1=dummy-secret\nNC1=\n";

} // namespace

// The tests share one desktop and one program folder, set up once. They only read the store, so no
// test depends on what another left in it.
class CliClipTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A skip in initTestCase() skips the whole class, so no test runs without a display.
        if (!VirtualDesktop::isAvailable())
            QSKIP("needs Xvfb and xdotool");
        QVERIFY(desktop_.start());
        folder_.writeStore(kStore);
    }

    void copiesAndClearsAfterTheStoresWait() {
        auto clip = start({"clip", "--password-stdin", "web/Bank"});
        // The value stays for the store's two seconds, so the reader has to see it in that time.
        // The primary selection must stay empty as well.
        QVERIFY(clipboard_.readsWithin("dummy-secret", "clipboard=same hint=secret primary=empty",
                                       5000));
        // The command waits for the store's two seconds, then clears and ends.
        QVERIFY(clip->waitForFinished(10000));
        // Reading empties the process's buffer, so the text is kept for both the failure message
        // and the check for secrets below.
        const QByteArray told = clip->readAllStandardError();
        QVERIFY2(clip->exitCode() == 0, told.constData());
        QCOMPARE(clipboard_.read("dummy-secret"),
                 QByteArray("clipboard=empty hint=none primary=empty"));
        QVERIFY(!told.contains("dummy"));
        QVERIFY(folder_.isAtRestBesideCli());
    }

    void interruptClearsAtOnce() {
        // The wait of 600 seconds overrides the store's two, so an end within five seconds can
        // come only from the signal.
        auto clip = start({"clip", "--password-stdin", "-a", "username", "web/1", "600"});
        QVERIFY(clipboard_.readsWithin("robin", "clipboard=same hint=secret primary=empty", 5000));
        ::kill(static_cast<pid_t>(clip->processId()), SIGINT);
        QVERIFY(clip->waitForFinished(5000));
        // A process killed by an unhandled SIGINT would report CrashExit here.
        QCOMPARE(clip->exitStatus(), QProcess::NormalExit);
        QCOMPARE(clip->exitCode(), 0);
        QCOMPARE(clipboard_.read("robin"), QByteArray("clipboard=empty hint=none primary=empty"));
    }

    void zeroReturnsAtOnce() {
        auto clip = start({"clip", "--password-stdin", "web/1", "0"});
        QVERIFY(clip->waitForFinished(5000));
        QCOMPARE(clip->exitCode(), 0);
    }

private:
    // Differs from CliFolder::start() in giving the child the virtual display's environment. The
    // login line is always written, so callers pass --password-stdin.
    std::unique_ptr<QProcess> start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = desktop_.environment();
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=" TESSARIND_TEST_LEAK_SUPPRESSIONS));
        process->setProcessEnvironment(environment);
        process->start(QString::fromStdString(folder_.program().string()), arguments);
        process->waitForStarted();
        process->write("pw 1\n");
        process->closeWriteChannel();
        return process;
    }

    // Must be declared before clipboard_, which is initialised from it.
    VirtualDesktop desktop_;
    ClipboardReader clipboard_{desktop_};
    CliFolder folder_;
};

QTEST_GUILESS_MAIN(CliClipTest)
#include "tst_cliclip.moc"
