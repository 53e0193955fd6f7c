// A disk that ignores file modes (FAT, NTFS or exFAT mounted with umask=022) shows every new
// file to other users: no file of the set is used there, nothing plain is written, and the
// start says so. Stood in for by the platform layer's seam, and on a real exFAT disk through
// FUSE where the test can mount one, which also lacks RENAME_NOREPLACE and hard links.
#include "encryptor/Encryptor.h"
#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"
#include "platform/FileOps.h"
#include "platform/PendingReplacement.h"
#include "platform/ProcessLauncher.h"
#include "store/Store.h"
#include "support/BuiltPrograms.h"
#include "support/ExfatMount.h"
#include "support/FileChecks.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>

using tessarind::platform::kModesNotKept;
using tessarind::platform::filecalls::FaultPlan;
using tessarind::platform::filecalls::ScopedFaultPlan;
using tessarind::platform::filecalls::ScopedModeIgnoringDisk;
using tessarind::store::OpenOutcome;
using tessarind::store::Store;
using tessarind::testing::ExfatMount;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kCommitted = "[General]\nUName=Ann\nPWord=first\n";

std::map<std::string, std::string> snapshot(const TestProgramFolder& folder) {
    std::map<std::string, std::string> files;
    for (const QString& name : folder.entries())
        files[name.toStdString()] = folder.read(name.toStdString());
    return files;
}

// Each way a file of the set is created: true when it was.
using Create = std::function<bool(const std::filesystem::path&)>;

} // namespace

Q_DECLARE_METATYPE(Create)

class ModeIgnoringDiskTest : public QObject {
    Q_OBJECT

private slots:
    void noFileOfTheSetIsMadeThere_data() {
        QTest::addColumn<Create>("create");
        QTest::newRow("created with its text") << Create([](const auto& file) {
            tessarind::platform::FileIdentity identity;
            return tessarind::platform::createFileWith(file, "secret", identity);
        });
        QTest::newRow("replaced unflushed") << Create([](const auto& file) {
            tessarind::platform::FileIdentity identity;
            return tessarind::platform::replaceFileUnflushed(file, "secret", identity);
        });
        QTest::newRow("replaced durably") << Create([](const auto& file) {
            return tessarind::platform::replaceFileContents(
                file, "secret", tessarind::platform::Durability::Durable);
        });
        QTest::newRow("written from the start") << Create([](const auto& file) {
            std::error_code error;
            tessarind::platform::overwriteFromStart(file, "secret", error);
            return !error;
        });
        QTest::newRow("read, created when missing") << Create([](const auto& file) {
            std::error_code error;
            tessarind::platform::readFileCreatingIfMissing(file, error);
            return !error;
        });
        QTest::newRow("pending replacement") << Create([](const auto& file) {
            tessarind::platform::PendingReplacement pending(file);
            return pending.isOpen() && pending.commit();
        });
    }
    void noFileOfTheSetIsMadeThere() {
        QFETCH(Create, create);
        TestProgramFolder folder;
        const QStringList before = folder.entries();
        {
            const ScopedModeIgnoringDisk ignoringModes;
            errno = 0;
            QVERIFY(!create(folder.file("Tessarind.tmp")));
        }
        QCOMPARE(folder.entries(), before);
        // Where modes are kept, the same call makes the file owner-only.
        QVERIFY(create(folder.file("Tessarind.tmp")));
        QCOMPARE(tessarind::testing::modeOf(folder.file("Tessarind.tmp")), 0600U);
    }

    // An export goes where the user chose, with what that disk gives.
    void anExportIsMadeAllTheSame() {
        TestProgramFolder folder;
        const ScopedModeIgnoringDisk ignoringModes;
        tessarind::platform::PendingReplacement pending(
            folder.file("export.csv"), tessarind::platform::PendingReplacement::UnusedName{});
        QVERIFY(pending.isOpen());
    }

    void startUpWritesNoPlainText_data() {
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("first run") << true;
        QTest::newRow("a store") << false;
    }
    void startUpWritesNoPlainText() {
        QFETCH(bool, firstRun);
        TestProgramFolder folder;
        if (!firstRun)
            folder.writeStore(kCommitted);
        const auto before = snapshot(folder);
        {
            const ScopedModeIgnoringDisk ignoringModes;
            Store store(folder.path());
            QCOMPARE(store.open(), OpenOutcome::ModesNotKept);
            QVERIFY(!std::filesystem::exists(folder.file("Tessarind.tmp")));
            store.close();
        }
        QVERIFY(snapshot(folder) == before);
    }

    // A call that fails for a reason of its own with the error a disk gives for what it
    // cannot do (EOPNOTSUPP, as FUSE disks do) fails the start as any failure does: it is not
    // taken for a disk that ignores modes.
    void anUnsupportedCallIsNoSignOfIgnoredModes_data() { startUpWritesNoPlainText_data(); }
    void anUnsupportedCallIsNoSignOfIgnoredModes() {
        QFETCH(bool, firstRun);
        int injected = 0;
        for (long n = 1;; ++n) {
            TestProgramFolder folder;
            if (!firstRun)
                folder.writeStore(kCommitted);
            FaultPlan plan(FaultPlan::kAll, n, EOPNOTSUPP);
            Store store(folder.path());
            OpenOutcome outcome = OpenOutcome::Failed;
            {
                const ScopedFaultPlan installed(plan);
                outcome = store.open();
            }
            store.close();
            if (!plan.fired())
                break;
            ++injected;
            QVERIFY2(outcome != OpenOutcome::ModesNotKept,
                     qPrintable(QStringLiteral("call %1 failed").arg(n)));
        }
        QVERIFY(injected > 3);
        qInfo("%d calls failed with EOPNOTSUPP", injected);
    }

    // The encryptor makes no new store file there: the store stays as it was.
    void theEncryptorReplacesNoStore() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        folder.write("Tessarind.tmp", "[General]\nUName=Changed\n");
        const ScopedModeIgnoringDisk ignoringModes;
        QCOMPARE(tessarind::encryptor::encipherWorkingCopy(folder.path()),
                 tessarind::encryptor::Outcome::Failed);
        QVERIFY(folder.decipheredStore() == kCommitted);
        QVERIFY(!std::filesystem::exists(folder.file("Tessarind.ini.new")));
    }

    // A real exFAT disk: mounted as desktops mount it, start-up refuses it; mounted with
    // owner-only modes, a whole session runs there, renames without RENAME_NOREPLACE
    // included, and leaves the folder at rest.
    void aRealExfatDisk_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("usable");
        QTest::newRow("umask=022") << "umask=022" << false;
        QTest::newRow("fmask=0077") << "fmask=0077,dmask=0077" << true;
    }
    void aRealExfatDisk() {
        QFETCH(QString, options);
        QFETCH(bool, usable);
        ExfatMount disk(options.toStdString());
        if (!disk.isMounted())
            QSKIP(disk.whyNot());
        TestProgramFolder folder(disk.path());
        folder.writeStore(kCommitted);
        {
            Store store(folder.path());
            if (!usable) {
                QCOMPARE(store.open(), OpenOutcome::ModesNotKept);
                QVERIFY(!std::filesystem::exists(folder.file("Tessarind.tmp")));
                store.close();
                QVERIFY(folder.isAtRest());
                QVERIFY(folder.decipheredStore() == kCommitted);
                return;
            }
            QCOMPARE(store.open(), OpenOutcome::Opened);
            QCOMPARE(tessarind::testing::modeOf(folder.file("Tessarind.tmp")), 0700U);
            folder.write("Tessarind.tmp", "[General]\nUName=Changed\n");
            QVERIFY(store.commit() && store.waitForCommit());
            QVERIFY(store.close());
        }
        QVERIFY2(folder.isAtRest(), qPrintable(folder.entries().join(' ')));
        QVERIFY(folder.decipheredStore() == "[General]\nUName=Changed\n");
    }

    // A crash there parks the encryptor again too, though the disk has neither an exclusive
    // rename nor hard links: the next start finds the folder at rest.
    void aCrashOnARealExfatDiskParksTheEncryptor() {
        ExfatMount disk("fmask=0077,dmask=0077");
        if (!disk.isMounted())
            QSKIP(disk.whyNot());
        TestProgramFolder folder(disk.path());
        folder.writeStore(kCommitted);
        auto probe = tessarind::platform::startProgram(TESSARIND_TEST_STORE_EXIT_PROBE,
                                                       {folder.path().string(), "abort"});
        QVERIFY(probe.isRunning());
        probe.waitForSuccess();
        QVERIFY2(folder.isAtRest(), qPrintable(folder.entries().join(' ')));
        QVERIFY(folder.decipheredStore() == "[General]\nUName=Probe\n");
    }
};

QTEST_GUILESS_MAIN(ModeIgnoringDiskTest)
#include "tst_modeignoringdisk.moc"
