// The store's close when its clean-up meets trouble: a stalled encryptor is stopped within
// the close's patience, and a working copy or encryptor that stays behind is told to the
// caller; the next open says that it found a working copy left behind.
#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"
#include "store/Store.h"
#include "support/TestProgramFolder.h"
#include "support/UnansweredDisk.h"

#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>

using tessarind::platform::filecalls::FaultPlan;
using tessarind::platform::filecalls::Kind;
using tessarind::platform::filecalls::ScopedFaultPlan;
using tessarind::store::OpenOutcome;
using tessarind::store::Store;
using tessarind::testing::TestProgramFolder;
using tessarind::testing::UnansweredDisk;

namespace {

const std::string kCommitted = "[General]\nUName=Ann\nPWord=first\n";

} // namespace

class StoreCloseTest : public QObject {
    Q_OBJECT

private slots:
    // The encryptor hangs (a disk that stopped answering): the close stops it after its
    // patience, removes its unfinished store file, and says the last change is lost only
    // when the store really lacks one.
    void aStalledCommitIsStoppedWithinThePatience_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("the working copy holds a change") << true;
        QTest::newRow("the working copy is what the store holds") << false;
    }
    void aStalledCommitIsStoppedWithinThePatience() {
        QFETCH(bool, changed);
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        folder.stallCommits(120000);
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        if (changed)
            tessarind::platform::replaceFileContents(store.workingCopyPath(),
                                                     "[General]\nUName=Bob\nPWord=first\n",
                                                     tessarind::platform::Durability::AtomicOnly);
        QVERIFY(store.commit());
        // What an encryptor cut short leaves: part of a store under the temporary name.
        folder.write("Tessarind.ini.new", "part of a store");

        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(store.close(std::chrono::milliseconds(300)), !changed);
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(20));
        QVERIFY(store.closeFaults().encryptorStopped);
        QVERIFY(!store.closeFaults().workingCopyLeft);
        QVERIFY(!store.closeFaults().encryptorNotParked);
        QStringList left = folder.entries();
        left.removeAll("stall.ms");
        left.removeAll("Varnox.real");
        QCOMPARE(left, (QStringList{"Tessarind.dat", "Tessarind.ini"}));
        QVERIFY(folder.decipheredStore() == kCommitted);
    }

    // The encryptor hangs inside the kernel on a disk that stopped answering, where even
    // SIGKILL waits until the disk does: the close lets it go and tidies the folder all the
    // same, within its bound.
    void anEncryptorStuckInTheKernelDoesNotHoldTheCloseUp() {
        std::optional<UnansweredDisk> disk(std::in_place);
        if (!disk->isMounted())
            QSKIP("a FUSE file system of the test's own needs root or a user namespace");
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        folder.stallCommits(0);
        folder.write("stall.path", (disk->path() / "Tessarind.ini").string());
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QVERIFY(store.commit());
        const pid_t stuck = disk->holdNextRequest(std::chrono::milliseconds(10000));
        QVERIFY(stuck > 0);

        const auto started = std::chrono::steady_clock::now();
        QVERIFY(store.close(std::chrono::milliseconds(300)));
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(20));
        QVERIFY(store.closeFaults().encryptorStopped);
        // Killed, and still waiting in the kernel: nothing waited for its end.
        QCOMPARE(tessarind::testing::processState(stuck), 'D');
        QStringList left = folder.entries();
        left.removeAll("stall.ms");
        left.removeAll("stall.path");
        left.removeAll("Varnox.real");
        QCOMPARE(left, (QStringList{"Tessarind.dat", "Tessarind.ini"}));
        QVERIFY(folder.decipheredStore() == kCommitted);

        // Once the disk goes away the encryptor dies of the kill, and runs nothing more.
        disk.reset();
        int status = 0;
        QCOMPARE(::waitpid(stuck, &status, 0), stuck);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(folder.decipheredStore() == kCommitted);
    }

    // A removal or the rename back fails (an I/O error, a disk turned read-only): the close
    // goes on with the rest, tells what stays, and the next open notices the working copy.
    void aCleanUpThatFailsIsTold_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QStringList>("plainFilesLeft");
        QTest::newRow("the working copy cannot be removed")
            << int(Kind::Unlink) << 1 << QStringList{"Tessarind.tmp"};
        QTest::newRow("only its unfinished replacement cannot be removed")
            << int(Kind::Unlink) << 2 << QStringList{"Tessarind.tmp.new"};
        QTest::newRow("the encryptor cannot be parked") << int(Kind::Rename) << 1 << QStringList{};
    }
    void aCleanUpThatFailsIsTold() {
        QFETCH(int, kind);
        QFETCH(int, failAt);
        QFETCH(QStringList, plainFilesLeft);
        const bool workingCopyLeft = plainFilesLeft.contains("Tessarind.tmp");
        const bool parked = kind != int(Kind::Rename);
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        {
            Store store(folder.path());
            QCOMPARE(store.open(), OpenOutcome::Opened);
            // What a replacement of the working copy cut short leaves.
            folder.write("Tessarind.tmp.new", kCommitted);
            FaultPlan plan(FaultPlan::bit(static_cast<Kind>(kind)), failAt, EIO);
            {
                const ScopedFaultPlan failing(plan);
                QVERIFY(store.close());
            }
            QVERIFY(plan.fired());
            QStringList named;
            for (const std::filesystem::path& left : store.closeFaults().plainFilesLeft)
                named.append(QString::fromStdString(left.string()));
            QStringList expected;
            for (const QString& name : plainFilesLeft)
                expected.append(QString::fromStdString(folder.file(name.toStdString()).string()));
            QCOMPARE(named, expected);
            QCOMPARE(store.closeFaults().workingCopyLeft, !plainFilesLeft.isEmpty());
            QCOMPARE(store.closeFaults().encryptorNotParked, !parked);
            QCOMPARE(std::filesystem::exists(folder.file("Tessarind.tmp")), workingCopyLeft);
            QCOMPARE(std::filesystem::exists(folder.file("Tessarind.tmp.new")),
                     plainFilesLeft.contains("Tessarind.tmp.new"));
            QCOMPARE(std::filesystem::exists(folder.file("Varnox.exe")), !parked);
        }
        Store next(folder.path());
        const OpenOutcome opened = next.open();
        QCOMPARE(next.foundWorkingCopyLeftBehind(), workingCopyLeft);
        // A parked encryptor that is missing fails the start, which returns the folder to rest.
        QCOMPARE(opened, parked ? OpenOutcome::Opened : OpenOutcome::Failed);
        QVERIFY(next.close());
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.decipheredStore() == kCommitted);
    }

    // A folder another program put in the working copy's place holds none of our text: the
    // close leaves it as it is and reports nothing left behind.
    void somethingElseInTheWorkingCopysPlaceIsNoPlainText() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        std::filesystem::remove(folder.file("Tessarind.tmp"));
        std::filesystem::create_directory(folder.file("Tessarind.tmp"));
        folder.write("Tessarind.tmp/theirs", "not ours");
        QVERIFY(store.close());
        QVERIFY(store.closeFaults().plainFilesLeft.empty());
        QVERIFY(!store.closeFaults().workingCopyLeft);
        QCOMPARE(folder.read("Tessarind.tmp/theirs"), std::string("not ours"));
        QVERIFY(folder.decipheredStore() == kCommitted);
    }
};

QTEST_GUILESS_MAIN(StoreCloseTest)
#include "tst_storeclose.moc"
