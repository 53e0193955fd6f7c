// clip on a virtual X display, seen from another program there: the clipboard holds the
// value marked secret, and is cleared after the wait or at once on Ctrl+C. Skipped where no
// virtual X server or xdotool is installed.
#include "CliRun.h"
#include "support/BuiltPrograms.h"
#include "support/VirtualDesktop.h"

#include <QDeadlineTimer>
#include <QTest>

#include <csignal>

using tessarind::testing::CliFolder;
using tessarind::testing::VirtualDesktop;

namespace {

// Test-only dummy secrets.
const std::string kStore = "[General]\nUName=alice\nPWord=pw 1\n"
                           "[Options]\nClipboardSeconds=2\n"
                           "[Web]\nNumber=1\n"
                           "SN1=Bank\nSA1=bank.example\nUN1=robin\nPW1=dummy-secret\nNC1=\n";

} // namespace

class CliClipTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!VirtualDesktop::isAvailable())
            QSKIP("needs Xvfb and xdotool");
        QVERIFY(desktop_.start());
        folder_.writeStore(kStore);
    }

    void copiesAndClearsAfterTheStoresWait() {
        auto clip = start({"clip", "--password-stdin", "web/Bank"});
        QVERIFY(readsWithin("dummy-secret", "clipboard=same hint=secret primary=empty", 5000));
        // The command waits for the store's two seconds, then clears and ends.
        QVERIFY(clip->waitForFinished(10000));
        const QByteArray told = clip->readAllStandardError();
        QVERIFY2(clip->exitCode() == 0, told.constData());
        QCOMPARE(read("dummy-secret"), QByteArray("clipboard=empty hint=none primary=empty"));
        QVERIFY(!told.contains("dummy"));
        QVERIFY(folder_.isAtRestBesideCli());
    }

    void interruptClearsAtOnce() {
        auto clip = start({"clip", "--password-stdin", "-a", "username", "web/1", "600"});
        QVERIFY(readsWithin("robin", "clipboard=same hint=secret primary=empty", 5000));
        ::kill(static_cast<pid_t>(clip->processId()), SIGINT);
        QVERIFY(clip->waitForFinished(5000));
        QCOMPARE(clip->exitStatus(), QProcess::NormalExit);
        QCOMPARE(clip->exitCode(), 0);
        QCOMPARE(read("robin"), QByteArray("clipboard=empty hint=none primary=empty"));
    }

    void zeroReturnsAtOnce() {
        auto clip = start({"clip", "--password-stdin", "web/1", "0"});
        QVERIFY(clip->waitForFinished(5000));
        QCOMPARE(clip->exitCode(), 0);
    }

private:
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

    // What the probe program finds on the clipboard, `expected` being the text it compares.
    QByteArray read(const char* expected) {
        auto probe = desktop_.run(TESSARIND_TEST_CLIPBOARD_PROBE, {"read", expected});
        if (!probe->waitForFinished(10000)) {
            probe->kill();
            probe->waitForFinished();
            return {};
        }
        return probe->readAllStandardOutput().trimmed();
    }

    bool readsWithin(const char* expected, const QByteArray& state, int milliseconds) {
        QDeadlineTimer deadline(milliseconds);
        while (read(expected) != state) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    VirtualDesktop desktop_;
    CliFolder folder_;
};

QTEST_GUILESS_MAIN(CliClipTest)
#include "tst_cliclip.moc"
