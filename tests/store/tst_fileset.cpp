// The file set against what other processes plant in the folder, and every way out of a
// process that has the store open.
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramFolder.h"
#include "store/Store.h"
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tessarind::platform::startProgram;
using tessarind::store::OpenOutcome;
using tessarind::store::Store;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kCommitted = "[General]\nUName=Ann\nPWord=first\n";

} // namespace

class FileSetTest : public QObject {
    Q_OBJECT

private slots:
    // A file of the set that is a link (dangling or not) or not a regular file: start-up
    // refuses and touches nothing, neither the file nor what it points at.
    void linkedOrSpecialFilesStopTheStartUntouched_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const char* name : {"Tessarind.ini", "Tessarind.tmp", "Tessarind.dat", "Varnox.exe"}) {
            QTest::addRow("%s a dangling link", name) << name << "dangling";
            QTest::addRow("%s a link to a file", name) << name << "link";
        }
        QTest::newRow("Tessarind.ini a folder") << "Tessarind.ini"
                                                << "folder";
        QTest::newRow("Tessarind.tmp a fifo") << "Tessarind.tmp"
                                              << "fifo";
    }
    void linkedOrSpecialFilesStopTheStartUntouched() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        const auto file = folder.file(name.toStdString());
        const auto elsewhere = folder.file("elsewhere");
        if (name == "Tessarind.ini" || name == "Tessarind.dat")
            std::filesystem::rename(file, folder.file("real"));
        if (kind == "dangling") {
            std::filesystem::create_symlink(elsewhere, file);
        } else if (kind == "link") {
            folder.write("elsewhere", "linked");
            std::filesystem::create_symlink(elsewhere, file);
        } else if (kind == "folder") {
            std::filesystem::create_directory(file);
        } else {
            QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
        }
        const QStringList before = folder.entries();

        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::UnsafeFile);
        QCOMPARE(QString::fromStdString(store.unsafeFile().string()), name);
        QVERIFY(store.close());
        QCOMPARE(folder.entries(), before);
        if (kind == "link")
            QVERIFY(folder.read("elsewhere") == "linked");
    }

    // A link planted under the name of a replacement's temporary file never receives it.
    void aPlantedTemporaryLinkReceivesNothing() {
        TestProgramFolder folder;
        const auto target = folder.file("Tessarind.tmp");
        const auto planted = tessarind::platform::pendingReplacementPath(target);
        std::filesystem::create_symlink(folder.file("elsewhere"), planted);
        QVERIFY(tessarind::platform::replaceFileContents(
            target, "secret", tessarind::platform::Durability::AtomicOnly));
        QVERIFY(folder.read("Tessarind.tmp") == "secret");
        QVERIFY(!std::filesystem::exists(folder.file("elsewhere")));
    }

    // The encryptor never writes through a link in the store's place.
    void theEncryptorKeepsALinkedStore() {
        TestProgramFolder folder;
        std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
        folder.write("Tessarind.tmp", kCommitted);
        folder.write("synced", "old store");
        std::filesystem::create_symlink(folder.file("synced"), folder.file("Tessarind.ini"));
        QCOMPARE(startProgram(folder.file("Varnox.exe")).waitForExitStatus(), 1);
        QVERIFY(std::filesystem::is_symlink(folder.file("Tessarind.ini")));
        QVERIFY(folder.read("synced") == "old store");
    }

    void noProgramFolderWithoutTheExecutablesLink() {
        QVERIFY(!tessarind::platform::programFolderOf("/nonexistent/exe").has_value());
        QVERIFY(!tessarind::platform::programFolderOf("relative-link").has_value());
        QVERIFY(tessarind::platform::runningProgramFolder().has_value());
    }

    // Every way out that runs code closes the store: no plain working copy is left behind,
    // the encryptor is parked again and the last commit is in the store. That includes every
    // signal that would end a program which handles none of them.
    void everyWayOutClosesTheStore_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"exit", "quick_exit", "terminate", "abort", "segv"})
            QTest::newRow(how) << how;
        std::vector<int> endingSignals{SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,
                                       SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU,   SIGXFSZ,
                                       SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            endingSignals.push_back(signal);
        for (const int signal : endingSignals) {
            const QString how = QStringLiteral("signal %1").arg(signal);
            QTest::newRow(qPrintable(how)) << how;
        }
    }
    void everyWayOutClosesTheStore() {
        QFETCH(QString, how);
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        auto probe = startProgram(TESSARIND_TEST_STORE_EXIT_PROBE,
                                  {folder.path().string(), how.toStdString()});
        QVERIFY(probe.isRunning());
        probe.waitForSuccess();
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.decipheredStore() == "[General]\nUName=Probe\n");
    }

    // An abnormal end mid-commit leaves the encryptor running: it holds the folder's lock, so
    // the next start waits for it instead of cleaning up under it. The start after that one
    // works normally and the commit is in the store.
    void aStartWaitsForTheEncryptorOfAnAbnormalEnd() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        folder.stallCommits(600);
        auto probe =
            startProgram(TESSARIND_TEST_STORE_EXIT_PROBE, {folder.path().string(), "kill"});
        probe.waitForSuccess();
        QVERIFY(std::filesystem::exists(folder.file("Tessarind.tmp")));

        const auto started = std::chrono::steady_clock::now();
        {
            Store afterTheEnd(folder.path());
            QCOMPARE(afterTheEnd.open(), OpenOutcome::Failed); // as after every abnormal end
            QVERIFY(std::chrono::steady_clock::now() - started > std::chrono::milliseconds(300));
            afterTheEnd.close();
        }
        QVERIFY(!std::filesystem::exists(folder.file("Tessarind.tmp")));
        QVERIFY(folder.decipheredStore() == "[General]\nUName=Probe\n");
        Store next(folder.path());
        QCOMPARE(next.open(), OpenOutcome::Opened);
        QVERIFY(next.close());
    }

    // Only the child handed the lock shares it; the lock then outlives its holder.
    void aLockHandedToAChildIsHeldUntilItEnds() {
        TestProgramFolder folder;
        tessarind::platform::ChildProcess child;
        {
            tessarind::platform::FolderLock lock(folder.path());
            QVERIFY(lock.isHeld());
            child = startProgram("/bin/sleep", {"0.4"}, lock.descriptor());
            QVERIFY(child.isRunning());
        }
        tessarind::platform::FolderLock meanwhile(folder.path());
        QVERIFY(!meanwhile.isHeld());
        QVERIFY(meanwhile.isHeldElsewhere());
        tessarind::platform::FolderLock patient(folder.path(), std::chrono::milliseconds(5000));
        QVERIFY(patient.isHeld());
        QVERIFY(child.hasEnded());
    }
};

QTEST_GUILESS_MAIN(FileSetTest)
#include "tst_fileset.moc"
