// The copies of the store that a sync tool leaves beside it: offered at the login and while
// the program runs, never under an open dialog.
#include "forms/RecordGrid.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"

#include <QDialog>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using tessarind::mainwin::Main;
using tessarind::testing::RecordedMessages;
using tessarind::testing::TestProgramFolder;

namespace {

// Runs a main window over a test folder and puts copies of the store beside it, before the login
// or while the window is up. Folder holds what outlives a window: the files and the recorded
// messages, with the answers queued for them. Each test then checks the messages, the files and
// the records in the grid. Because the window works from the event loop, expected results are
// polled for, and an expected silence is checked after a fixed wait.
const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\nUN1=ann\n";
// The same store with a record added on another machine.
const std::string kCopy =
    "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=2\nSN1=Bank\nUN1=ann\nSN2=Mail\nUN2=ann2\n";
const char* const kCopyName = "Tessarind.sync-conflict-20261225-101500-ABCDEFG.ini";

struct Folder {
    TestProgramFolder folder;
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();

    // Writes `plain` enciphered under `name` beside the store.
    void writeCopy(const std::string& name, const std::string& plain) const {
        // writeStore() writes under the store's own name, so the current store is read first and
        // put back after the rename. The callers have all written a store before this.
        const std::string store = folder.read("Tessarind.ini");
        folder.writeStore(plain);
        fs::rename(folder.file("Tessarind.ini"), folder.file(name));
        folder.write("Tessarind.ini", store);
    }

    // Queues the answers before the window exists, so they are ready for a question that follows
    // the login. Returns null when the login fails or the window is not exposed in time, so
    // callers check the pointer first.
    std::unique_ptr<Main> start(std::initializer_list<bool> answers) {
        for (const bool answer : answers)
            messages->answerNext(answer);
        auto main =
            std::make_unique<Main>(folder.path(), tessarind::testing::testServices(messages));
        main->Form_Load();
        if (!tessarind::testing::logIn(*main, QStringLiteral("pw")) ||
            !QTest::qWaitForWindowExposed(main.get()))
            return nullptr;
        return main;
    }

    // Counts only messages with the question icon, over all windows started on this Folder: a No
    // in the first run and a Yes in the second make 2.
    int questions() const {
        int asked = 0;
        for (const auto& message : messages->all())
            asked += message.icon == QMessageBox::Question ? 1 : 0;
        return asked;
    }
};

// rows() includes one row that is no record, so a grid of 2 rows shows 1 record.
int webRecordsShown(const Main& main) {
    return main.grid(tessarind::records::webCategory()).rows() - 1;
}

} // namespace

class TestConflictCopies : public QObject {
    Q_OBJECT
private slots:
    void aCopyAtTheLoginIsMergedAndRemovedOnYes();
    void noLeavesTheCopyUntilTheNextStart();
    void aCopyThatIsNoStoreOfThisUserIsNamedAndLeftAlone_data();
    void aCopyThatIsNoStoreOfThisUserIsNamedAndLeftAlone();
    void aCopyThatAppearsUnderADialogWaitsForItToClose();
    void aCopyThatAppearsWhileLockedWaitsForTheUnlock();
};

void TestConflictCopies::aCopyAtTheLoginIsMergedAndRemovedOnYes() {
    Folder f;
    f.folder.writeStore(kStore);
    f.writeCopy(kCopyName, kCopy);
    auto main = f.start({true});
    QVERIFY(main);
    // Asked once the window is free after the login.
    QTRY_COMPARE(f.messages->all().size(), 2);
    QCOMPARE(f.questions(), 1);
    QVERIFY(f.messages->texts().first().contains(QLatin1String(kCopyName)));
    // The Bank record is in both stores and is not counted; only Mail is new, which takes the grid
    // from 1 record to 2.
    QVERIFY(f.messages->texts().last().contains(QStringLiteral("1 record came in")));
    QVERIFY(!fs::exists(f.folder.file(kCopyName)));
    QCOMPARE(webRecordsShown(*main), 2);
    // Read back from the file, so the merge must have been saved and not just displayed.
    const std::string stored = f.folder.decipheredStore();
    QVERIFY(stored.find("Mail") != std::string::npos && stored.find("Bank") != std::string::npos);
}

void TestConflictCopies::noLeavesTheCopyUntilTheNextStart() {
    Folder f;
    f.folder.writeStore(kStore);
    const char* const dropboxCopy = "Tessarind (ann's conflicted copy 2026-12-25).ini";
    f.writeCopy(dropboxCopy, kCopy);
    const std::string copyBytes = f.folder.read(dropboxCopy);
    auto main = f.start({false});
    QVERIFY(main);
    QTRY_COMPARE(f.questions(), 1);
    QCOMPARE(webRecordsShown(*main), 1);
    // The sync tool touching the copy again does not ask again in this run.
    f.folder.write(dropboxCopy, copyBytes);
    // Keeps the event loop running so that a second question would have time to come.
    QTest::qWait(1300);
    QCOMPARE(f.questions(), 1);
    main->Form_Unload();
    main.reset();
    QVERIFY(f.folder.read(dropboxCopy) == copyBytes);
    QVERIFY(f.folder.decipheredStore().find("Mail") == std::string::npos);

    main = f.start({true});
    QVERIFY(main);
    QTRY_COMPARE(f.questions(), 2);
    QTRY_COMPARE(webRecordsShown(*main), 2);
    QVERIFY(!fs::exists(f.folder.file(dropboxCopy)));
}

void TestConflictCopies::aCopyThatIsNoStoreOfThisUserIsNamedAndLeftAlone_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("enciphered");
    // The password is the same as the store's; the user name differs.
    QTest::newRow("another user's store")
        << QByteArray("[General]\nUName=Bob\nPWord=pw\n[Web]\nNumber=1\nSN1=Bobs\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("\x01\x02 not a store at all") << false;
    // Number=1 announces a record, but the text ends inside its first key.
    QTest::newRow("cut short") << QByteArray("[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN")
                               << true;
}

void TestConflictCopies::aCopyThatIsNoStoreOfThisUserIsNamedAndLeftAlone() {
    QFETCH(QByteArray, plain);
    QFETCH(bool, enciphered);
    Folder f;
    f.folder.writeStore(kStore);
    const char* const nextcloudCopy = "Tessarind (conflicted copy 2026-12-25 101500).ini";
    if (enciphered)
        f.writeCopy(nextcloudCopy, plain.toStdString());
    else
        f.folder.write(nextcloudCopy, plain.toStdString());
    const std::string copyBytes = f.folder.read(nextcloudCopy);
    // A Yes is queued although no question is expected: a wrongly offered copy would be accepted,
    // not declined, and the checks below would show it.
    auto main = f.start({true});
    QVERIFY(main);
    QTRY_COMPARE(f.messages->all().size(), 1);
    // Gives a second message time to appear after the first.
    QTest::qWait(300);
    QCOMPARE(f.messages->all().size(), 1);
    QCOMPARE(f.questions(), 0);
    QVERIFY(f.messages->texts().first().contains(QLatin1String(nextcloudCopy)));
    QVERIFY(f.folder.read(nextcloudCopy) == copyBytes);
    QCOMPARE(webRecordsShown(*main), 1);
}

void TestConflictCopies::aCopyThatAppearsUnderADialogWaitsForItToClose() {
    Folder f;
    f.folder.writeStore(kStore);
    auto main = f.start({true});
    QVERIFY(main);
    QVERIFY(tessarind::testing::trigger(*main, "ShowOptions"));
    auto* dialog = main->findChild<QDialog*>(QStringLiteral("OptionsDialog"));
    QVERIFY(dialog && dialog->isVisible());

    f.writeCopy(kCopyName, kCopy);
    QTest::qWait(1500);
    QCOMPARE(f.questions(), 0);
    QVERIFY(fs::exists(f.folder.file(kCopyName)));

    QTest::mouseClick(tessarind::testing::child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.questions(), 1, 5000);
    // Polled because the question may be counted before the merge has removed the copy.
    QTRY_VERIFY(!fs::exists(f.folder.file(kCopyName)));
    QCOMPARE(webRecordsShown(*main), 2);
}

void TestConflictCopies::aCopyThatAppearsWhileLockedWaitsForTheUnlock() {
    Folder f;
    f.folder.writeStore(kStore);
    auto main = f.start({true});
    QVERIFY(main);
    QVERIFY(tessarind::testing::trigger(*main, "Lock"));
    QVERIFY(main->isLocked());

    f.writeCopy(kCopyName, kCopy);
    QTest::qWait(1500);
    QCOMPARE(f.questions(), 0);

    // Unlocking uses the same login helper on the same window, and the Yes queued at the start is
    // still there for the question.
    QVERIFY(tessarind::testing::logIn(*main, QStringLiteral("pw")));
    QTRY_COMPARE_WITH_TIMEOUT(f.questions(), 1, 5000);
    QTRY_VERIFY(!fs::exists(f.folder.file(kCopyName)));
    QCOMPARE(webRecordsShown(*main), 2);
}

QTEST_MAIN(TestConflictCopies)
#include "tst_conflictcopies.moc"
