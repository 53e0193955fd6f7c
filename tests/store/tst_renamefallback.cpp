// The rename that start-up and exit rely on, on a file system that has neither
// RENAME_NOREPLACE nor hard links (exFAT through FUSE), stood in for by the platform layer's
// seam: it still never replaces a file, and a process killed after any step of it leaves a
// folder that the next start brings back to a working store.
#include "platform/FileCalls.h"
#include "platform/FileOps.h"
#include "platform/ProcessLauncher.h"
#include "store/Store.h"
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <filesystem>
#include <string>

using tessarind::platform::filecalls::FallbackStep;
using tessarind::platform::filecalls::ScopedRenameWithoutNoReplace;
using tessarind::store::OpenOutcome;
using tessarind::store::Store;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kCommitted = "[General]\nUName=Ann\nPWord=first\n";
// What the probe commits before it parks the encryptor.
const std::string kProbeCommit = "[General]\nUName=Probe\n";

} // namespace

class RenameFallbackTest : public QObject {
    Q_OBJECT

private slots:
    void renamesButNeverReplaces_data() {
        QTest::addColumn<bool>("sourceThere");
        QTest::addColumn<bool>("targetThere");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("free target") << true << false << true;
        QTest::newRow("existing target") << true << true << false;
        QTest::newRow("missing source") << false << false << false;
        QTest::newRow("missing source, existing target") << false << true << false;
    }
    void renamesButNeverReplaces() {
        QFETCH(bool, sourceThere);
        QFETCH(bool, targetThere);
        QFETCH(bool, renamed);
        TestProgramFolder folder;
        std::filesystem::remove(folder.file("Tessarind.dat"));
        if (sourceThere)
            folder.write("from", "source");
        if (targetThere)
            folder.write("to", "target");
        const ScopedRenameWithoutNoReplace withoutNoReplace;

        QCOMPARE(
            tessarind::platform::renameWithoutReplacing(folder.file("from"), folder.file("to")),
            renamed);
        if (renamed) {
            QCOMPARE(folder.entries(), QStringList{"to"});
            QVERIFY(folder.read("to") == "source");
            return;
        }
        // Nothing changed: no placeholder is left where the target was free.
        QCOMPARE(std::filesystem::exists(folder.file("from")), sourceThere);
        QCOMPARE(std::filesystem::exists(folder.file("to")), targetThere);
        if (targetThere)
            QVERIFY(folder.read("to") == "target");
    }

    // Killed after each step of the rename that wakes the encryptor at start-up or parks it
    // at exit; started again on the same file system. The one failed start that an abnormal
    // end costs where it leaves the encryptor awake alone, none where the rename had not
    // begun, had ended or had left the encryptor beside the empty file that claimed its new
    // name; then the store opens with every commit, commits again, and closes to a folder at
    // rest.
    void aStopAfterEveryStepIsRecovered_data() {
        QTest::addColumn<QString>("rename");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("failedStarts");
        const auto row = [](const char* rename, FallbackStep step, const char* after,
                            int failedStarts) {
            QTest::addRow("%s: after the %s", rename, after)
                << rename << static_cast<int>(step) << failedStarts;
        };
        row("open", FallbackStep::Refused, "refusals", 0);
        row("open", FallbackStep::PlaceholderCreated, "placeholder", 0);
        row("open", FallbackStep::Renamed, "rename", 1);
        row("close", FallbackStep::Refused, "refusals", 1);
        row("close", FallbackStep::PlaceholderCreated, "placeholder", 0);
        row("close", FallbackStep::Renamed, "rename", 0);
    }
    void aStopAfterEveryStepIsRecovered() {
        QFETCH(QString, rename);
        QFETCH(int, step);
        QFETCH(int, failedStarts);
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        auto probe = tessarind::platform::startProgram(
            TESSARIND_TEST_RENAME_STOP_PROBE,
            {folder.path().string(), rename.toStdString(), std::to_string(step)});
        QVERIFY(probe.isRunning());
        // Killed, not ended: -1.
        QCOMPARE(probe.waitForExitStatus(), -1);
        const std::string expected = rename == "close" ? kProbeCommit : kCommitted;

        const ScopedRenameWithoutNoReplace withoutNoReplace;
        int failed = 0;
        for (;;) {
            Store store(folder.path());
            if (store.open() == OpenOutcome::Opened) {
                const auto copy = store.takeWorkingCopy();
                QVERIFY(copy.has_value());
                QVERIFY(copy->document.text() == expected);
                QVERIFY(store.commit() && store.waitForCommit());
                QVERIFY(store.close());
                break;
            }
            store.close();
            QVERIFY2(++failed <= failedStarts, qPrintable(folder.entries().join(' ')));
        }
        QCOMPARE(failed, failedStarts);
        QVERIFY2(folder.isAtRest(), qPrintable(folder.entries().join(' ')));
        QVERIFY(folder.decipheredStore() == expected);
        QVERIFY(std::filesystem::file_size(folder.file("Tessarind.dat")) ==
                std::filesystem::file_size(TestProgramFolder::encryptorExecutable()));
    }
};

QTEST_GUILESS_MAIN(RenameFallbackTest)
#include "tst_renamefallback.moc"
