// The store's file set through its whole cycle, with the real encryptor in child processes.
#include "platform/AtomicFile.h"
#include "platform/ProcessLauncher.h"
#include "store/Store.h"
#include "support/FileChecks.h"
#include "support/ScratchMount.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>

using tessarind::platform::Durability;
using tessarind::platform::replaceFileContents;
using tessarind::store::OpenOutcome;
using tessarind::store::Store;
using tessarind::testing::modeOf;
using tessarind::testing::ScratchMount;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kCommitted = "[General]\nUName=Ann\nPWord=first\n";

struct FileState {
    std::string bytes;
    ino_t inode = 0;
    long long modifiedNs = 0;
    unsigned mode = 0;
    bool operator==(const FileState&) const = default;
};

// Everything a test needs to tell whether a folder was touched.
std::map<std::string, FileState> snapshot(const TestProgramFolder& folder) {
    std::map<std::string, FileState> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        struct stat info {};
        ::stat(entry.path().c_str(), &info);
        const std::string name = entry.path().filename().string();
        files[name] = {folder.read(name), info.st_ino,
                       info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
                       info.st_mode & 07777U};
    }
    return files;
}

bool writeWorkingCopy(const Store& store, const std::string& text) {
    return replaceFileContents(store.workingCopyPath(), text, Durability::AtomicOnly);
}

const QStringList kOpenFiles{"Tessarind.ini", "Tessarind.tmp", "Varnox.exe"};

enum class Before {
    StoreWithUser,
    LargeStore,
    FirstRun,
    AbnormalEnd,
    AnotherInstance,
    UnreadableStore
};

// A store large enough to be deciphered on several threads and written while it is parsed.
std::string largeStore() {
    std::string text = kCommitted + "[Web]\nNumber=20000\n";
    for (int n = 1; n <= 20000; ++n)
        text += "SN" + std::to_string(n) + "=Account number " + std::to_string(n) + "\n";
    return text;
}

void prepare(const TestProgramFolder& folder, Before before) {
    if (before == Before::LargeStore)
        folder.writeStore(largeStore());
    else if (before != Before::FirstRun)
        folder.writeStore(kCommitted);
    if (before == Before::AbnormalEnd) {
        std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
        folder.write("Tessarind.tmp", "[General]\nUName=uncommitted\n");
    }
    if (before == Before::UnreadableStore) {
        std::filesystem::remove(folder.file("Tessarind.ini"));
        std::filesystem::create_directory(folder.file("Tessarind.ini"));
    }
}

// What an open did: its outcome, the files, the working copy, and what the INI layer is
// handed of it.
struct OpenResult {
    OpenOutcome outcome;
    QStringList entries;
    std::string workingCopy;
    std::optional<std::string> handedName;
    QStringList entriesAfterClose;
};

OpenResult openOnce(Before before, bool ahead) {
    TestProgramFolder folder;
    prepare(folder, before);
    std::optional<Store> running;
    if (before == Before::AnotherInstance) {
        running.emplace(folder.path());
        if (running->open() != OpenOutcome::Opened)
            return {OpenOutcome::Failed, {}, {}, {}, {}};
    }
    if (ahead) {
        // As the program starts: begun before the window toolkit, let on once it is up.
        Store::openAhead(folder.path());
        Store::letOpenAheadChangeFiles();
    }
    Store store(folder.path());
    // An open begun ahead may still be writing the working copy when open() returns.
    store.open();
    OpenResult result{store.finishOpen(), folder.entries(), {}, {}, {}};
    if (std::filesystem::is_regular_file(folder.file("Tessarind.tmp")))
        result.workingCopy = folder.read("Tessarind.tmp");
    if (auto copy = store.takeWorkingCopy()) {
        const auto name = copy->document.value("General", "UName");
        result.handedName = name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
        if (store.takeWorkingCopy())
            result.handedName = "<handed twice>";
    }
    store.close();
    if (running)
        running->close();
    result.entriesAfterClose = folder.entries();
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Before)

class StoreTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunFromTheTwoExecutables() {
        TestProgramFolder folder;
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QCOMPARE(folder.entries(), kOpenFiles);
        QCOMPARE(folder.read("Tessarind.ini"), std::string());
        QCOMPARE(folder.read("Tessarind.tmp"), std::string());
        QVERIFY(store.close());
        QVERIFY(folder.isAtRest());
        QCOMPARE(folder.read("Tessarind.ini"), std::string());
    }

    void exitWithoutChangeLeavesTheStoreUntouched() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        const auto before = snapshot(folder);
        {
            Store store(folder.path());
            QCOMPARE(store.open(), OpenOutcome::Opened);
            QCOMPARE(folder.read("Tessarind.tmp"), kCommitted);
        } // the destructor closes
        QCOMPARE(snapshot(folder), before);
    }

    void everyCommitReachesTheStore() {
        TestProgramFolder folder;
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        for (const std::string change :
             {"[General]\nUName=Ann\n", "[General]\nUName=Bo\nPWord=x\n", "[Web]\nNumber=0\n"}) {
            QVERIFY(writeWorkingCopy(store, change));
            QVERIFY(store.commit());
            QVERIFY(store.waitForCommit());
            QCOMPARE(folder.decipheredStore(), change);
        }
        QVERIFY(store.close());
        QVERIFY(folder.isAtRest());
    }

    // The main program never waits for the encryptor on its own; the store still ends with
    // the last change when commits follow each other or an exit follows at once.
    void quickCommitsAndAnExitEndWithTheLastChange() {
        TestProgramFolder folder;
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        std::string last;
        for (int i = 0; i < 5; ++i) {
            last = "[Web]\nNumber=" + std::to_string(i) + "\n" + std::string(100000, 'x');
            QVERIFY(writeWorkingCopy(store, last));
            QVERIFY(store.commit());
        }
        QVERIFY(store.close());
        QVERIFY(folder.isAtRest());
        QCOMPARE(folder.decipheredStore(), last);
    }

    // After an abnormal end the encryptor is still awake: the next start fails once, puts the
    // folder back to rest with the store as last committed, and the start after that works.
    // Begun ahead at program start (the decipher and parse on their own thread), an open ends
    // exactly as one done in one go: the same outcome, the same files, the same working copy,
    // and the INI layer is handed the same text.
    void openBegunAheadEndsAsAnOpenDoes_data() {
        QTest::addColumn<Before>("before");
        QTest::newRow("a store with a user") << Before::StoreWithUser;
        QTest::newRow("a large store") << Before::LargeStore;
        QTest::newRow("first run") << Before::FirstRun;
        QTest::newRow("after an abnormal end") << Before::AbnormalEnd;
        QTest::newRow("another instance running") << Before::AnotherInstance;
        QTest::newRow("a store that cannot be read") << Before::UnreadableStore;
    }
    void openBegunAheadEndsAsAnOpenDoes() {
        QFETCH(Before, before);
        const OpenResult inOneGo = openOnce(before, false);
        const OpenResult ahead = openOnce(before, true);
        QCOMPARE(ahead.outcome, inOneGo.outcome);
        QCOMPARE(ahead.entries, inOneGo.entries);
        QCOMPARE(ahead.workingCopy, inOneGo.workingCopy);
        QCOMPARE(ahead.handedName, inOneGo.handedName);
        QCOMPARE(ahead.entriesAfterClose, inOneGo.entriesAfterClose);
        if (before == Before::StoreWithUser || before == Before::LargeStore) {
            QCOMPARE(ahead.outcome, OpenOutcome::Opened);
            QVERIFY(ahead.workingCopy ==
                    (before == Before::LargeStore ? largeStore() : kCommitted));
            QCOMPARE(ahead.handedName, std::optional<std::string>("Ann"));
        }
    }

    void startAfterAnAbnormalEnd() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
        folder.write("Tessarind.tmp", "[General]\nUName=uncommitted\n");
        {
            Store failed(folder.path());
            QCOMPARE(failed.open(), OpenOutcome::Failed);
            failed.close();
        }
        QVERIFY(folder.isAtRest());
        QCOMPARE(folder.decipheredStore(), kCommitted);

        Store next(folder.path());
        QCOMPARE(next.open(), OpenOutcome::Opened);
        QCOMPARE(folder.read("Tessarind.tmp"), kCommitted);
        QVERIFY(next.close());
    }

    void aStoreThatIsNotAFileIsRefusedUntouched() {
        TestProgramFolder folder;
        std::filesystem::create_directory(folder.file("Tessarind.ini"));
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::UnsafeFile);
        QCOMPARE(store.unsafeFile(), std::filesystem::path("Tessarind.ini"));
        QVERIFY(!store.commit()); // a half-made working copy is never enciphered
        store.close();
        QCOMPARE(folder.entries(), (QStringList{"Tessarind.dat", "Tessarind.ini"}));
    }

    // A program that ends before it takes the open over (its window toolkit failed to start)
    // ends at once and leaves the folder as it was: no plain working copy, the encryptor
    // still parked.
    void endingBeforeTheOpenIsTakenOverTouchesNothing() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        const auto before = snapshot(folder);
        auto program = tessarind::platform::startProgram(TESSARIND_END_AFTER_OPEN_AHEAD,
                                                         {folder.path().string()});
        QVERIFY(program.isRunning());
        // A hang here would be the fault; ctest's time limit ends it.
        QVERIFY(program.waitForSuccess());
        QCOMPARE(snapshot(folder), before);
    }

    void secondStartWhileRunningTouchesNothing() {
        TestProgramFolder folder;
        folder.writeStore(kCommitted);
        Store running(folder.path());
        QCOMPARE(running.open(), OpenOutcome::Opened);
        const auto before = snapshot(folder);
        {
            Store second(folder.path());
            QCOMPARE(second.open(), OpenOutcome::AlreadyRunning);
            QVERIFY(second.close());
        }
        QCOMPARE(snapshot(folder), before);
        QVERIFY(running.close());
        QVERIFY(folder.isAtRest());
    }

    // A folder that cannot be opened is a failed start, not another instance.
    void missingFolderIsAFailedStart() {
        TestProgramFolder folder;
        Store store(folder.path() / "no such folder");
        QCOMPARE(store.open(), OpenOutcome::Failed);
        QVERIFY(store.close());
        QVERIFY(folder.isAtRest());
    }

    void filesAreOwnerOnlyUnderAnOpenUmask() {
        const mode_t previous = ::umask(022);
        TestProgramFolder folder;
        Store store(folder.path());
        const bool opened = store.open() == OpenOutcome::Opened;
        const unsigned workingCopyMode = modeOf(store.workingCopyPath());
        const unsigned storeMode = modeOf(folder.file("Tessarind.ini"));
        const bool committed =
            writeWorkingCopy(store, kCommitted) && store.commit() && store.waitForCommit();
        ::umask(previous);
        QVERIFY(opened);
        QVERIFY(committed);
        QCOMPARE(workingCopyMode, 0600U);
        QCOMPARE(storeMode, 0600U);
        QCOMPARE(modeOf(store.workingCopyPath()), 0600U);
        QCOMPARE(modeOf(folder.file("Tessarind.ini")), 0600U);
    }

    void readOnlyFolderIsReportedAndLosesNothing() {
        ScratchMount disk(64 * 1024 * 1024);
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        TestProgramFolder folder(disk.path());
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QVERIFY(writeWorkingCopy(store, kCommitted) && store.commit() && store.waitForCommit());

        QVERIFY(disk.setReadOnly(true));
        QVERIFY(!writeWorkingCopy(store, "[General]\nUName=lost\n"));
        QVERIFY(!store.commit() || !store.waitForCommit());
        QCOMPARE(folder.decipheredStore(), kCommitted);
        Store second(folder.path());
        QCOMPARE(second.open(), OpenOutcome::AlreadyRunning);

        QVERIFY(disk.setReadOnly(false));
        store.close();
        QVERIFY(folder.isAtRest());
        QCOMPARE(folder.decipheredStore(), kCommitted);
    }

    void startInAReadOnlyFolderFails() {
        ScratchMount disk(64 * 1024 * 1024);
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        TestProgramFolder folder(disk.path());
        folder.writeStore(kCommitted);
        QVERIFY(disk.setReadOnly(true));
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Failed);
        store.close();
        QVERIFY(disk.setReadOnly(false));
        QVERIFY(folder.isAtRest());
        QCOMPARE(folder.decipheredStore(), kCommitted);
    }

    void fullDiskIsReportedAndLosesNothing() {
        const auto encryptorSize =
            std::filesystem::file_size(TestProgramFolder::encryptorExecutable());
        ScratchMount disk(encryptorSize + 800 * 1024);
        if (!disk.isMounted())
            QSKIP("mounting a small file system needs root");
        TestProgramFolder folder(disk.path());
        Store store(folder.path());
        QCOMPARE(store.open(), OpenOutcome::Opened);
        QVERIFY(writeWorkingCopy(store, kCommitted) && store.commit() && store.waitForCommit());

        // The new working copy fits; enciphering it beside the old store does not.
        QVERIFY(writeWorkingCopy(store, std::string(500 * 1024, 'n')));
        QVERIFY(!store.commit() || !store.waitForCommit());
        QCOMPARE(folder.decipheredStore(), kCommitted);
        QVERIFY(!store.close()); // one more try at exit, still no room: the caller says so
        QVERIFY(folder.isAtRest());
        QCOMPARE(folder.decipheredStore(), kCommitted);
    }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
