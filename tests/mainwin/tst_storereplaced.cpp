// A logged-in main window whose store another program replaces while it runs (a sync tool
// bringing the other machine's version, a backup put back): the version found is merged at
// the next save, by the folder watch once no dialog is open, at the unlock and at the exit.
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "mainwin/StoreWatch.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using tessarind::mainwin::Main;
using tessarind::mainwin::StoreWatch;
using tessarind::recorddialogs::RecordDialog;
using tessarind::testing::child;
using tessarind::testing::openForm;
using tessarind::testing::RunningMain;

namespace {

// The record that both copies share. As the session starts from this text, the tests can tell what
// the other version added, Shop, from what was there before, Bank.
const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=1\nSN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=one\nNC1=\n";
// The other machine's version: a record added there.
const std::string kElsewhere = kStore.substr(0, kStore.find("Number=1")) +
                               "Number=2\nSN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=one\nNC1=\n"
                               "SN2=Shop\nSA2=shop.example\nUN2=ann\nPW2=two\nNC2=\n";
const QString kOneCameIn = QStringLiteral("1 record came in from another copy of the store.");

// The settle time decides which path a test exercises: an hour keeps the watch from acting within
// the test, so a save or the exit has to find the replaced file, while 10 ms lets the watch act
// almost at once. Returns null when the login fails, so callers check the result before using it.
std::unique_ptr<RunningMain> startMain(std::chrono::milliseconds settle) {
    auto running = tessarind::testing::loggedInMain(kStore);
    if (running) {
        running->main->findChild<StoreWatch*>()->setSettleTime(settle);
        // With no patience, an unreadable file is not waited on, so the garbage case can finish
        // within the default timeout of QTRY_COMPARE.
        running->main->session().setUnreadablePatience(std::chrono::milliseconds(0));
    }
    return running;
}

// The web-site records' names as the grid shows them.
QStringList namesShown(const Main& main) {
    QStringList names;
    const auto& grid = main.grid(tessarind::records::webCategory());
    // Row 0 is not a record. With Bank alone the grid has two rows, and the result is one name.
    for (int row = 1; row < grid.rows(); ++row)
        names << grid.cellText(row, 0);
    return names;
}

// Deciphers the file on disk at each call, so it proves what was saved and not just what the
// window shows. The search is for a plain substring: callers end the text with a newline so that
// "SN1=Bank\n" does not match "SN1=Bank Ltd\n".
bool storeHolds(const RunningMain& running, const std::string& text) {
    return running.folder.decipheredStore().find(text) != std::string::npos;
}

// The tests rely on the first line edit being the record's name: what they type there turns up as
// SN1 or SN2 in the store.
QLineEdit* firstBox(QWidget* dialog) {
    const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
    return boxes.isEmpty() ? nullptr : boxes.first();
}

// The exit may still be going on when close() returns, so the event loop runs until the window
// reports its end. False means that this took over ten seconds.
bool exitMain(RunningMain& running) {
    running.main->close();
    return QTest::qWaitFor([&] { return running.main->hasEnded(); }, 10000);
}

} // namespace

// QTest needs this to carry std::string in a data column and fetch it again. It has to stand
// outside the namespace above.
Q_DECLARE_METATYPE(std::string)

class TestStoreReplaced : public QObject {
    Q_OBJECT

private slots:
    void aReplacedStoreIsMergedByTheNextSaveAndKeptAtTheExit() {
        // The watch stays out of it: the save itself finds the store replaced.
        auto running = startMain(std::chrono::hours(1));
        QVERIFY(running != nullptr);
        Main& main = *running->main;
        // Replaced only after the login, so the session still counts one record while the file
        // already holds two.
        running->folder.replaceStore(kElsewhere);
        QVERIFY(tessarind::testing::trigger(main, "cmdNewEntry"));
        QPointer<RecordDialog> add = openForm<RecordDialog>(main);
        QVERIFY(add != nullptr);
        QTest::keyClicks(firstBox(add), QStringLiteral("Club"));
        QTest::mouseClick(child<QPushButton>(add, "cmdAdd"), Qt::LeftButton);
        // The add wrote at the count it was handed; what came in follows it.
        QTRY_COMPARE(running->messages->texts(), QStringList{kOneCameIn});
        // Both sides added a record 2: Club here, Shop elsewhere. Club keeps number 2, Shop moves
        // to 3, and the count becomes 3.
        QCOMPARE(namesShown(main), (QStringList{"Bank", "Club", "Shop"}));
        QVERIFY(storeHolds(*running, "SN2=Club\n"));
        QVERIFY(storeHolds(*running, "SN3=Shop\n"));
        // The exit must not write back a state from before the merge, so Shop and the count are
        // looked up again afterwards.
        QVERIFY(exitMain(*running));
        QVERIFY(storeHolds(*running, "SN3=Shop\n"));
        QVERIFY(storeHolds(*running, "Number=3\n"));
    }

    void aStoreReplacedAndThenTheExitIsMergedWithoutAQuestion() {
        auto running = startMain(std::chrono::hours(1));
        QVERIFY(running != nullptr);
        running->folder.replaceStore(kElsewhere);
        QVERIFY(exitMain(*running));
        QVERIFY(running->messages->all().isEmpty());
        QVERIFY(storeHolds(*running, "SN2=Shop\n"));
        // The next start says what came in.
        QCOMPARE(QString::fromStdString(running->folder.read("Tessarind.note")).trimmed(),
                 kOneCameIn);
    }

    void aMergeWaitsForAnOpenDialogAndGoesInWithItsSave() {
        auto running = startMain(std::chrono::milliseconds(10));
        QVERIFY(running != nullptr);
        Main& main = *running->main;
        // Row 1 is Bank, the record that the change dialog then opens.
        main.currentGrid()->setCurrentRow(1);
        QVERIFY(tessarind::testing::trigger(main, "ChangeEnt"));
        QPointer<RecordDialog> change = openForm<RecordDialog>(main);
        QVERIFY(change != nullptr);
        running->folder.replaceStore(kElsewhere);
        // The watch has heard it and settled, but the dialog is open: nothing is merged.
        QTest::qWait(300);
        // Equal to the whole replacement text, so neither the watch nor the session has written to
        // the store yet.
        QVERIFY(running->folder.decipheredStore() == kElsewhere);
        QVERIFY(running->messages->all().isEmpty());
        // The typed name replaces the selected text instead of being added to it.
        firstBox(change)->selectAll();
        QTest::keyClicks(firstBox(change), QStringLiteral("Bank Ltd"));
        QTest::mouseClick(
            child<QPushButton>(change,
                               tessarind::records::webCategory().dialogs.changeButton.data()),
            Qt::LeftButton);
        QTRY_COMPARE(running->messages->texts(), QStringList{kOneCameIn});
        // The rename made here and the record added elsewhere touch different records, so both
        // survive.
        QCOMPARE(namesShown(main), (QStringList{"Bank Ltd", "Shop"}));
        QVERIFY(storeHolds(*running, "SN1=Bank Ltd\n"));
        QVERIFY(storeHolds(*running, "SN2=Shop\n"));
    }

    void aStoreReplacedWhileIdleIsMergedByTheWatch_data() {
        QTest::addColumn<std::string>("found");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("the other machine's version")
            << kElsewhere << kOneCameIn << QStringList{"Bank", "Shop"};
        // The expected text stops before the name of the kept file, which is why the test compares
        // only the start of the message.
        QTest::newRow("garbage") << std::string("\x01\x02 no store \x03\n")
                                 << QStringLiteral("The file found in place of Tessarind.ini is "
                                                   "not a store that can be read. It was kept as ")
                                 << QStringList{"Bank"};
    }

    void aStoreReplacedWhileIdleIsMergedByTheWatch() {
        QFETCH(std::string, found);
        QFETCH(QString, told);
        QFETCH(QStringList, shown);
        auto running = startMain(std::chrono::milliseconds(10));
        QVERIFY(running != nullptr);
        if (found == kElsewhere) {
            running->folder.replaceStore(found);
        } else {
            // replaceStore takes readable store text, so the garbage goes in as raw bytes. Writing
            // it under another name and renaming it swaps the file in one step, and the watch
            // can't meet a half-written one.
            running->folder.write("garbage.tmp", found);
            std::filesystem::rename(running->folder.file("garbage.tmp"),
                                    running->folder.file("Tessarind.ini"));
        }
        QTRY_COMPARE(running->messages->texts().size(), 1);
        QVERIFY(running->messages->texts().front().startsWith(told));
        QCOMPARE(namesShown(*running->main), shown);
        // The store holds the session's records again, and what was found is still there.
        QVERIFY(storeHolds(*running, "SN1=Bank\n"));
        // Two names shown means the readable version: Shop must then be in the store, and with
        // garbage it must not.
        QCOMPARE(storeHolds(*running, "SN2=Shop\n"), shown.size() == 2);
    }

    // The user renamed on the other machine: the caption follows.
    void aUserNameThatCameInIsInTheCaption() {
        auto running = startMain(std::chrono::milliseconds(10));
        QVERIFY(running != nullptr);
        QCOMPARE(running->main->windowTitle(), QStringLiteral("Tessarind | Ann"));
        std::string renamed = kElsewhere;
        // Nine is the length of "UName=Ann"; the new text is as long, so the rest of the store is
        // unchanged.
        renamed.replace(renamed.find("UName=Ann"), 9, "UName=Bea");
        running->folder.replaceStore(renamed);
        QTRY_COMPARE(running->messages->texts().size(), 1);
        QCOMPARE(running->main->windowTitle(), QStringLiteral("Tessarind | Bea"));
    }

    void aStoreReplacedWhileLockedIsMergedAtTheUnlock() {
        auto running = startMain(std::chrono::milliseconds(10));
        QVERIFY(running != nullptr);
        Main& main = *running->main;
        QVERIFY(tessarind::testing::trigger(main, "Lock"));
        QVERIFY(main.isLocked());
        running->folder.replaceStore(kElsewhere);
        // The same password fits both versions, as kElsewhere copies everything before the record
        // count from kStore.
        QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
        QVERIFY(!main.isLocked());
        QTRY_COMPARE(running->messages->texts(), QStringList{kOneCameIn});
        QCOMPARE(namesShown(main), (QStringList{"Bank", "Shop"}));
        QVERIFY(storeHolds(*running, "SN2=Shop\n"));
    }
};

// The tests open real widgets, so they need the application object that this main function
// creates.
QTEST_MAIN(TestStoreReplaced)
#include "tst_storereplaced.moc"
