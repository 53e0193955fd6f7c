// The copy commands of the real program in a real X session, seen from another program on
// the display: what it can paste and how it is marked, the primary selection left alone,
// the clearing, and a copy made elsewhere meanwhile left alone. Skipped where no virtual X
// server or xdotool is installed.
#include "support/BuiltPrograms.h"
#include "support/ClipboardReader.h"
#include "support/TestProgramFolder.h"
#include "support/VirtualDesktop.h"

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <memory>

using tessarind::testing::ClipboardReader;
using tessarind::testing::TestProgramFolder;
using tessarind::testing::VirtualDesktop;

namespace {

// Test-only dummy secrets.
const std::string kStore = "[General]\nUName=Robin\nPWord=pw 1\n"
                           "[Options]\nClipboardSeconds=2\n"
                           "[Web]\nNumber=1\n"
                           "SN1=Bank\nSA1=bank.example\nUN1=robin\nPW1=dummy-secret\nNC1=\n";

} // namespace

class ClipboardSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!VirtualDesktop::isAvailable())
            QSKIP("needs Xvfb and xdotool");
        QVERIFY(desktop_.start());
    }

    void copiesReachOtherProgramsUntilCleared() {
        TestProgramFolder folder;
        folder.writeStore(kStore);
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto program = desktop_.run(QString::fromStdString(folder.file("Tessarind").string()));
        const QString login = desktop_.waitForWindow(QStringLiteral("^Identification$"));
        QVERIFY(!login.isEmpty());
        desktop_.focus(login);
        desktop_.xdo({"type", "--delay", "50", "pw 1"});
        desktop_.xdo({"key", "Return"});
        const QString main = desktop_.waitForWindow(QStringLiteral("^Tessarind \\| Robin$"));
        QVERIFY(!main.isEmpty());
        desktop_.focus(main);

        // Ctrl+Shift+C is the password, not Change (Ctrl+C), on a real keyboard map too.
        desktop_.xdo({"key", "ctrl+shift+c"});
        QVERIFY(clipboard_.readsWithin("dummy-secret", "clipboard=same hint=secret primary=empty",
                                       5000));
        // Cleared after the store's two seconds.
        QVERIFY(clipboard_.readsWithin("dummy-secret", "clipboard=empty hint=none primary=empty",
                                       10000));

        // Another program's copy after ours is still there once our time is over.
        desktop_.xdo({"key", "ctrl+b"});
        QVERIFY(clipboard_.readsWithin("robin", "clipboard=same hint=secret primary=empty", 5000));
        auto owner = desktop_.run(TESSARIND_TEST_CLIPBOARD_PROBE, {"own", "elsewhere"});
        QVERIFY(owner->waitForReadyRead(10000));
        QCOMPARE(owner->readLine().trimmed(), QByteArray("owned"));
        QTest::qWait(4000);
        QCOMPARE(clipboard_.read("elsewhere"),
                 QByteArray("clipboard=same hint=none primary=empty"));
        owner->kill();
        owner->waitForFinished(5000);

        desktop_.focus(main);
        desktop_.xdo({"key", "alt+f"});
        desktop_.xdo({"key", "x"});
        QVERIFY(program->waitForFinished(10000));
        QVERIFY(folder.isAtRest());
    }

private:
    VirtualDesktop desktop_;
    ClipboardReader clipboard_{desktop_};
};

QTEST_GUILESS_MAIN(ClipboardSessionTest)
#include "tst_clipboardsession.moc"
