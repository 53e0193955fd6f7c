// The encryptor program, run as the real executable in real child processes.
#include "platform/ExecutableFile.h"
#include "platform/FileIdentity.h"
#include "platform/FolderLock.h"
#include "platform/ProcessLauncher.h"
#include "store/CommittedFile.h"
#include "support/FileChecks.h"
#include "support/ScratchMount.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using tessarind::platform::startProgram;
using tessarind::testing::allByteValues;
using tessarind::testing::modeOf;
using tessarind::testing::ScratchMount;
using tessarind::testing::TestProgramFolder;

namespace {

std::filesystem::path wakeEncryptor(const TestProgramFolder& folder) {
    std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
    return folder.file("Varnox.exe");
}

bool runEncryptor(const TestProgramFolder& folder, const std::vector<std::string>& args = {}) {
    return startProgram(folder.file("Varnox.exe"), args).waitForSuccess();
}

// A working copy large enough that the encryptor is still busy a few hundred microseconds
// after it starts.
std::string bigWorkingCopy(char fill) {
    std::string text = "[Web]\nNumber=1\n";
    text.append(2 * 1024 * 1024, fill);
    return text;
}

std::string readText(const std::string& file) {
    QFile in(QString::fromStdString(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

} // namespace

class EncryptorTest : public QObject {
    Q_OBJECT

private slots:
    // Started as the store starts it, from a held descriptor, it still shows in the process
    // list by its running name. A zombie keeps its name until it is reaped.
    void showsItsRunningName() {
        TestProgramFolder folder;
        const std::filesystem::path encryptor = wakeEncryptor(folder);
        const tessarind::platform::ExecutableFile held(encryptor);
        auto run = startProgram(held, encryptor);
        QVERIFY(run.isRunning());
        const std::string proc = "/proc/" + std::to_string(run.pid());
        QTRY_VERIFY(readText(proc + "/stat").find(") Z ") != std::string::npos);
        QCOMPARE(readText(proc + "/comm"), std::string("Varnox.exe\n"));
        QCOMPARE(run.waitForExitStatus(), 2);
    }

    void enciphersTheWorkingCopy() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        const std::string plain = allByteValues(8);
        folder.write("Tessarind.tmp", plain);
        QVERIFY(runEncryptor(folder));
        QCOMPARE(folder.read("Tessarind.ini").size(), plain.size());
        QVERIFY(folder.read("Tessarind.ini") != plain);
        QCOMPARE(folder.decipheredStore(), plain);
        QCOMPARE(modeOf(folder.file("Tessarind.ini")), 0600U);
    }

    // Its output names the store file it wrote, the one way the main program can tell that file
    // from a version a sync tool renames in right after; a run that replaced nothing names
    // nothing.
    void namesTheStoreFileItWrote() {
        TestProgramFolder folder;
        const std::filesystem::path encryptor = wakeEncryptor(folder);
        const tessarind::platform::ExecutableFile held(encryptor);
        auto idle = startProgram(held, encryptor, {}, -1, true);
        QCOMPARE(idle.waitForExitStatus(), 2);
        QCOMPARE(idle.output(), std::string());
        folder.write("Tessarind.tmp", "[Web]\nNumber=0\n");
        auto run = startProgram(held, encryptor, {}, -1, true);
        QVERIFY(run.waitForSuccess());
        const auto named = tessarind::store::readCommittedFileLine(run.output());
        QVERIFY2(named, run.output().c_str());
        tessarind::platform::FileIdentity found;
        QCOMPARE(tessarind::platform::identityOf(folder.file("Tessarind.ini"), found),
                 tessarind::platform::IdentityLookup::Found);
        QVERIFY(tessarind::store::isCommittedFile(*named, found));
        // Another file of the same size in its place is not that file.
        folder.replaceStore("[Web]\nNumber=1\n");
        QCOMPARE(tessarind::platform::identityOf(folder.file("Tessarind.ini"), found),
                 tessarind::platform::IdentityLookup::Found);
        QVERIFY(!tessarind::store::isCommittedFile(*named, found));
    }

    // While the main program holds the folder it may be writing into the working copy: a run
    // started by hand then leaves every file alone, and only the run the lock is handed to
    // enciphers. Once nobody holds the folder, a run by hand works again.
    void aRunByHandStaysOutWhileTheFolderIsHeld() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        folder.writeStore("[General]\nUName=Ann\n");
        const std::string store = folder.read("Tessarind.ini");
        folder.write("Tessarind.tmp", "[General]\nUName=Bob\n");
        {
            const tessarind::platform::FolderLock held(folder.path());
            QVERIFY(held.isHeld());
            QVERIFY(!runEncryptor(folder));
            QVERIFY(folder.read("Tessarind.ini") == store);
            QVERIFY(!std::filesystem::exists(folder.file("Tessarind.ini.new")));
            QVERIFY(
                startProgram(folder.file("Varnox.exe"), {}, held.descriptor()).waitForSuccess());
            QCOMPARE(folder.decipheredStore(), std::string("[General]\nUName=Bob\n"));
        }
        folder.write("Tessarind.tmp", "[General]\nUName=Cy\n");
        QVERIFY(runEncryptor(folder));
        QCOMPARE(folder.decipheredStore(), std::string("[General]\nUName=Cy\n"));
    }

    // Working copies go through in blocks, the disk told to start every few of them: every
    // size around a block or a start of the disk, and large ones, must come out whole and in
    // order.
    void everySizeComesOutWhole_data() {
        QTest::addColumn<int>("size");
        for (const int size :
             {1, 128 * 1024 - 1, 128 * 1024, 128 * 1024 + 1, 512 * 1024, 512 * 1024 + 3,
              1024 * 1024 + 128 * 1024 * 3 + 17, 4 * 1024 * 1024 - 1, 4 * 1024 * 1024,
              6 * 1024 * 1024, 9 * 1024 * 1024 + 5})
            QTest::addRow("%d bytes", size) << size;
    }
    void everySizeComesOutWhole() {
        QFETCH(int, size);
        TestProgramFolder folder;
        wakeEncryptor(folder);
        std::string plain = allByteValues(size / 256 + 1);
        plain.resize(static_cast<std::size_t>(size));
        // Blocks that differ, so that one put in the wrong place would show.
        for (std::size_t i = 0; i < plain.size(); i += 4096)
            plain[i] = static_cast<char>(i / 4096);
        folder.write("Tessarind.tmp", plain);
        QVERIFY(runEncryptor(folder));
        QCOMPARE(folder.read("Tessarind.ini").size(), plain.size());
        QVERIFY(folder.decipheredStore() == plain);
    }

    // Enciphering the store once more in a fresh process gives back every byte value.
    void twoRunsGiveTheBytesBack() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        const std::string plain = allByteValues(2);
        folder.write("Tessarind.tmp", plain);
        QVERIFY(runEncryptor(folder));
        folder.write("Tessarind.tmp", folder.read("Tessarind.ini"));
        QVERIFY(runEncryptor(folder));
        QCOMPARE(folder.read("Tessarind.ini"), plain);
    }

    void shorterWorkingCopyLeavesNoOldTail() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        folder.writeStore(std::string(4096, 'x'));
        folder.write("Tessarind.tmp", "[General]\nUName=Ann\n");
        QVERIFY(runEncryptor(folder));
        QCOMPARE(folder.decipheredStore(), std::string("[General]\nUName=Ann\n"));
    }

    void nothingToEncipher_data() {
        QTest::addColumn<bool>("workingCopyExists");
        QTest::addColumn<bool>("storeExists");
        QTest::newRow("empty working copy, no store") << true << false;
        QTest::newRow("empty working copy, a store") << true << true;
        QTest::newRow("no working copy, no store") << false << false;
        QTest::newRow("no working copy, a store") << false << true;
    }
    // A missing or empty working copy never replaces a store; a missing store is created empty.
    // The run says so with its own status: only a real replace of the store is a success.
    void nothingToEncipher() {
        QFETCH(bool, workingCopyExists);
        QFETCH(bool, storeExists);
        TestProgramFolder folder;
        wakeEncryptor(folder);
        if (workingCopyExists)
            folder.write("Tessarind.tmp", "");
        if (storeExists)
            folder.writeStore("[General]\nUName=Ann\n");
        QCOMPARE(startProgram(folder.file("Varnox.exe")).waitForExitStatus(), 2);
        QCOMPARE(folder.decipheredStore(),
                 std::string(storeExists ? "[General]\nUName=Ann\n" : ""));
        QCOMPARE(std::filesystem::exists(folder.file("Tessarind.tmp")), workingCopyExists);
    }

    void ignoresArguments() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        folder.write("Tessarind.tmp", "[Web]\nNumber=0\n");
        QVERIFY(runEncryptor(folder, {"--help", "/etc/passwd", "Tessarind.tmp"}));
        QCOMPARE(folder.decipheredStore(), std::string("[Web]\nNumber=0\n"));
        QCOMPARE(folder.entries(), (QStringList{"Tessarind.ini", "Tessarind.tmp", "Varnox.exe"}));
    }

    void newFilesAreOwnerOnlyUnderAnOpenUmask() {
        const mode_t previous = ::umask(022);
        TestProgramFolder folder;
        wakeEncryptor(folder);
        folder.write("Tessarind.tmp", "[General]\nPWord=x\n");
        const bool ran = runEncryptor(folder);
        ::umask(previous);
        QVERIFY(ran);
        QCOMPARE(modeOf(folder.file("Tessarind.ini")), 0600U);
    }

    // Killed at any moment, the encryptor leaves the old store or the new one, never a mix.
    void killedWhileWritingLeavesOldOrNew() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        const std::string oldPlain = bigWorkingCopy('a');
        const std::string newPlain = bigWorkingCopy('b');
        // Kill points spread over one whole unhindered run, and a little past it.
        folder.write("Tessarind.tmp", newPlain);
        const auto started = std::chrono::steady_clock::now();
        QVERIFY(runEncryptor(folder));
        const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
        int sawOld = 0;
        int sawNew = 0;
        const auto killAfter = [&](long delayUs) {
            folder.writeStore(oldPlain);
            folder.write("Tessarind.tmp", newPlain);
            auto run = startProgram(folder.file("Varnox.exe"));
            QVERIFY(run.isRunning());
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            ::kill(run.pid(), SIGKILL);
            run.waitForSuccess();
            const std::string store = folder.decipheredStore();
            const bool isOld = store == oldPlain;
            const bool isNew = store == newPlain;
            QVERIFY2(isOld || isNew, qPrintable(QString("mixed store after %1 us").arg(delayUs)));
            (isOld ? sawOld : sawNew)++;
        };
        for (long delayUs = 0; delayUs <= runUs * 5 / 4; delayUs += runUs / 12 + 1) {
            killAfter(delayUs);
            if (QTest::currentTestFailed())
                return;
        }
        // On a busy machine a run can take longer than the one measured: wait longer until
        // one completes, so that both sides of the replacement are seen.
        for (long delayUs = runUs * 2; sawNew == 0 && delayUs < 5'000'000; delayUs *= 2) {
            killAfter(delayUs);
            if (QTest::currentTestFailed())
                return;
        }
        // The loop must have hit both sides of the replacement to mean anything.
        QVERIFY(sawOld > 0);
        QVERIFY(sawNew > 0);
    }

    // The disk fills up in the first block, or a few blocks in, after the disk was told to
    // start on what came before: the write that comes up short fails the run either way.
    void fullDiskKeepsTheOldStore_data() {
        QTest::addColumn<int>("freeKiB");
        QTest::addColumn<int>("workingCopyKiB");
        QTest::newRow("in the first block") << 100 << 300;
        QTest::newRow("after the first hint") << 600 << 1000;
    }
    void fullDiskKeepsTheOldStore() {
        QFETCH(int, freeKiB);
        QFETCH(int, workingCopyKiB);
        const auto encryptorSize =
            std::filesystem::file_size(TestProgramFolder::encryptorExecutable());
        constexpr int kOldStoreKiB = 200;
        ScratchMount disk(encryptorSize +
                          static_cast<std::size_t>(kOldStoreKiB + workingCopyKiB + freeKiB) * 1024);
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        TestProgramFolder folder(disk.path());
        wakeEncryptor(folder);
        const std::string oldPlain(kOldStoreKiB * 1024, 'o');
        folder.writeStore(oldPlain);
        folder.write("Tessarind.tmp",
                     std::string(static_cast<std::size_t>(workingCopyKiB) * 1024, 'n'));
        QVERIFY(!runEncryptor(folder));
        QCOMPARE(folder.entries(), (QStringList{"Tessarind.ini", "Tessarind.tmp", "Varnox.exe"}));
        QCOMPARE(folder.decipheredStore(), oldPlain);
    }

    // Under a file size limit (`ulimit -f`) the store write fails as on a full disk: the run
    // says so by its exit status instead of dying of the signal, and leaves no unfinished
    // store file.
    void aFileSizeLimitKeepsTheOldStore() {
        TestProgramFolder folder;
        wakeEncryptor(folder);
        const std::string oldPlain(2 * 1024, 'o');
        folder.writeStore(oldPlain);
        folder.write("Tessarind.tmp", std::string(64 * 1024, 'n'));
        // The child inherits the limit; this process has it only while the child starts.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small = before;
        small.rlim_cur = 16 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        auto run = startProgram(folder.file("Varnox.exe"));
        ::setrlimit(RLIMIT_FSIZE, &before);
        QCOMPARE(run.waitForExitStatus(), 1);
        QCOMPARE(folder.entries(), (QStringList{"Tessarind.ini", "Tessarind.tmp", "Varnox.exe"}));
        QCOMPARE(folder.decipheredStore(), oldPlain);
    }

    void carriesVersionInformation() {
        QFile program(QString::fromStdString(TestProgramFolder::encryptorExecutable().string()));
        QVERIFY(program.open(QIODevice::ReadOnly));
        const QByteArray bytes = program.readAll();
        for (const char* text :
             {"FileVersion=1.00", "CompanyName=Marrowind Software",
              "ProductName=Tessarind Internal File",
              "Comments=Not a stand-alone program file. Do not execute manually."})
            QVERIFY2(bytes.contains(text), text);
    }
};

QTEST_GUILESS_MAIN(EncryptorTest)
#include "tst_encryptor.moc"
