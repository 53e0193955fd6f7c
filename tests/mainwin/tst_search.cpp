// The search box of a logged-in main window over a real store: Ctrl+F, live filtering, the
// keys it keeps and those it hands to the menu, and the record commands under a filter, which
// act on the record the user sees and save to the store.
#include "forms/RecordGrid.h"
#include "forms/SearchBox.h"
#include "mainwin/MainWindow.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/WidgetDriving.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::recorddialogs::RecordDialog;
using tessarind::testing::child;
using tessarind::testing::clickTab;
using tessarind::testing::menuAction;
using tessarind::testing::RunningMain;
using tessarind::testing::trigger;
using tessarind::testing::typeText;

namespace {

// Six web sites; "bank" is in records 1, 4 (with an accent) and 5 (in the notes), and in
// record 6's password only. The passwords are test dummies.
const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=6\n"
                           "SN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=p1\nNC1=main\n"
                           "SN2=Shop\nSA2=shop.example\nUN2=ann\nPW2=p2\nNC2=\n"
                           "SN3=Mail\nSA3=mail.example\nUN3=ann2\nPW3=p3\nNC3=\n"
                           "SN4=Bänker Club\nSA4=club.example\nUN4=bob\nPW4=p4\nNC4=\n"
                           "SN5=News\nSA5=news.example\nUN5=cara\nPW5=p5\nNC5=BANK news\n"
                           "SN6=Forum\nSA6=forum.example\nUN6=dan\nPW6=bank\nNC6=\n"
                           "[Email]\nNumber=1\n"
                           "SN1=Home\nPO1=pop.home\nSM1=smtp.home\nUN1=ann\nPW1=m1\nNC1=n1\n"
                           "[Misc]\nNumber=0\n";

// Sixty web sites, "site 0001" to "site 0060" with the user names "user0001" and on: more
// than the grid shows at once.
constexpr int kManySites = 60;
std::string manySites() {
    std::string store =
        "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=" + std::to_string(kManySites) + "\n";
    for (int record = 1; record <= kManySites; ++record) {
        const std::string n = std::to_string(record);
        // Padding to four digits keeps one number from matching inside another: "site 0005" finds
        // record 5 alone, where an unpadded "site 5" would also find 50 to 59. The subtraction is
        // unsigned, so a record number may have four digits at most.
        const std::string number = std::string(4 - n.size(), '0') + n;
        store += "SN" + n + "=site " + number + "\nSA" + n + "=site" + number + ".example\nUN" + n +
                 "=user" + number + "\nPW" + n + "=p\nNC" + n + "=\n";
    }
    return store + "[Email]\nNumber=0\n[Misc]\nNumber=0\n";
}

// Gives null when the login fails or the window does not become active, so a test must check the
// result before it uses it. The wait matters because keyboard focus, which these tests check and
// rely on, needs an active window.
std::unique_ptr<RunningMain> loggedIn(const std::string& store = kStore) {
    auto running = tessarind::testing::loggedInMain(store);
    if (running) {
        running->main->activateWindow();
        if (!QTest::qWaitForWindowActive(running->main.get()))
            return nullptr;
    }
    return running;
}

// Asks for the grid by category, not for the current one, so a test can still look at the web grid
// after it has moved to another tab.
RecordGrid& webGrid(const Main& main) {
    return main.grid(tessarind::records::webCategory());
}

// Looks the box up by object name, which finds it while it is hidden too; the tests hold on to the
// pointer and check isVisible() on it.
QLineEdit* searchBox(const Main& main) {
    return child<QLineEdit>(&main, "SearchBox");
}

// Ctrl+F at the window, then `text` typed into the box it shows.
QLineEdit* search(Main& main, const QString& text) {
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* box = searchBox(main);
    // Null stands for a box that is missing, hidden or without the keyboard, so a caller's check
    // for null is also a check that Ctrl+F worked.
    if (box == nullptr || !box->isVisible() || !box->hasFocus())
        return nullptr;
    typeText(box, text);
    return box;
}

// The records (from 1) the grid shows, top to bottom.
QList<int> shownRecords(const RecordGrid& grid) {
    QList<int> records;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        records.append(grid.table().recordAt(row) + 1);
    return records;
}

// viewRow counts the lines shown from 0, not the records: under the filter "bank", 2 clicks record
// 5. visualRect() is in viewport coordinates, so the click goes to the viewport. The line has to
// be scrolled into view, or the point lies outside it.
void clickViewRow(RecordGrid& grid, int viewRow) {
    const QRect cell = grid.visualRect(grid.model()->index(viewRow, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

// A web record's name as the last commit wrote it.
std::string storedName(const RunningMain& running, int record) {
    const std::string store = running.folder.decipheredStore();
    // The newline ties the key to the start of a line, and the "=" keeps SN1 from matching SN10.
    // The e-mail section has an SN1 as well; find() takes the first match, and in kStore the web
    // section comes first.
    const std::string key = "\nSN" + std::to_string(record) + "=";
    const std::size_t at = store.find(key);
    if (at == std::string::npos)
        return "<missing>";
    const std::size_t begin = at + key.size();
    return store.substr(begin, store.find('\n', begin) - begin);
}

QLineEdit* changeBox(const QDialog* dialog, const char* name) {
    return child<QLineEdit>(dialog, name);
}

} // namespace

// Each test logs in to a store of its own, so no test depends on what another one left behind. The
// usual path is a filter typed into the box, a record picked by click or by default, then a
// command whose effect is read from the dialog, the clipboard or the committed store. Two
// numberings meet here: records count from 1, the lines of the view from 0.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void eachKeyFiltersAndEscapeEndsTheSearch();
    void menuKeysInTheBoxReachTheMenu_data();
    void menuKeysInTheBoxReachTheMenu();
    void editingKeysStayInTheBox();
    void changeActsOnTheRecordShown();
    void deleteActsOnTheRecordShownAndShowsEveryRecord();
    void doubleClickLaunchSiteAndCopyActOnTheRecordShown();
    void withoutAClickTheLastRecordShownIsCurrent();
    void aWiderFilterKeepsTheCurrentRecordInView_data();
    void aWiderFilterKeepsTheCurrentRecordInView();
    void addUnderAFilterShowsEveryRecord();
    void anotherTabEndsTheSearch();
};

void TestSearch::eachKeyFiltersAndEscapeEndsTheSearch() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QLineEdit* box = searchBox(main);
    QVERIFY(box != nullptr);
    QVERIFY(!box->isVisible());

    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(box->isVisible());
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_B);
    // Record 6 has a "b" in its password and nowhere else, so its absence shows that passwords are
    // not searched.
    QCOMPARE(shownRecords(grid), (QList<int>{1, 4, 5}));
    typeText(box, QStringLiteral("ob"));
    // "bob" is the user name of record 4; the filter looks at more than the site name.
    QCOMPARE(shownRecords(grid), (QList<int>{4}));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, QStringLiteral("änk"));
    // Two Backspaces leave "b", so the text is now "bänk". It finds "Bank", "Bänker" and "BANK":
    // accents and case are ignored in the typed text as well as in the records.
    QCOMPARE(shownRecords(grid), (QList<int>{1, 4, 5}));
    QVERIFY(menuAction(main, "ChangeEnt")->isEnabled());

    // Enter acts on nothing; Down hands the keyboard to the grid and keeps the filter.
    QTest::keyClick(box, Qt::Key_Return);
    // Return and the keypad's Enter are separate key codes in Qt, so each is tried.
    QTest::keyClick(box, Qt::Key_Enter);
    QVERIFY(main.openRecordDialog() == nullptr);
    QCOMPARE(box->text(), QStringLiteral("bänk"));
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(grid.hasFocus());
    QVERIFY(box->isVisible());
    QCOMPARE(shownRecords(grid), (QList<int>{1, 4, 5}));

    // Ctrl+F again selects the text, so the next key starts a new search.
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("bänk"));
    typeText(box, QStringLiteral("zzz"));
    QCOMPARE(shownRecords(grid), QList<int>{});
    // Records count from 1, so 0 means that there is no current record. The commands that need one
    // are disabled for as long as that lasts.
    QCOMPARE(grid.currentRow(), 0);
    QVERIFY(!menuAction(main, "ChangeEnt")->isEnabled());
    QVERIFY(!menuAction(main, "DeleteEntry")->isEnabled());
    QVERIFY(!menuAction(main, "LaunchSite")->isEnabled());

    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    QCOMPARE(box->text(), QString());
    QVERIFY(!grid.isFiltered());
    QCOMPARE(grid.shownRecordCount(), 6);
    QVERIFY(grid.hasFocus());
    QVERIFY(menuAction(main, "ChangeEnt")->isEnabled());
    // Escape ends the search and goes no further; the main window stays open.
    QVERIFY(main.isVisible());
}

// Each row holds a key, its modifiers and the object name of the menu action it must trigger. Key
// and modifiers travel as int and are cast back in the test.
void TestSearch::menuKeysInTheBoxReachTheMenu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");
    const int ctrl = Qt::ControlModifier;
    // Ctrl+C is also a line edit's own copy key, so the box has to give it up for the menu to get
    // it.
    QTest::newRow("Ctrl+C, Change") << int(Qt::Key_C) << ctrl << "ChangeEnt";
    QTest::newRow("Ctrl+N, New") << int(Qt::Key_N) << ctrl << "cmdNewEntry";
    QTest::newRow("Ctrl+U, Change user profile") << int(Qt::Key_U) << ctrl << "chgUsrProf";
    QTest::newRow("Ctrl+L, Launch site") << int(Qt::Key_L) << ctrl << "LaunchSite";
    QTest::newRow("Ctrl+P, program group") << int(Qt::Key_P) << ctrl << "MGroup";
    QTest::newRow("Ctrl+H, Show passwords") << int(Qt::Key_H) << ctrl << "ShowPasswords";
    QTest::newRow("F1, Help") << int(Qt::Key_F1) << int(Qt::NoModifier) << "Help";
    QTest::newRow("Ctrl+B, Copy user name") << int(Qt::Key_B) << ctrl << "CopyUserName";
    QTest::newRow("Ctrl+Shift+C, Copy password")
        << int(Qt::Key_C) << int(Qt::ControlModifier | Qt::ShiftModifier) << "CopyPassword";
}

void TestSearch::menuKeysInTheBoxReachTheMenu() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    QLineEdit* box = search(main, QStringLiteral("bank"));
    QVERIFY(box != nullptr);
    // The spy has to be in place before the key is sent, since it counts only the signals that
    // come after it.
    QSignalSpy triggered(menuAction(main, action.toLatin1().constData()), &QAction::triggered);

    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Exactly one: 0 would mean that the box swallowed the key, 2 that it reached the action by
    // two ways.
    QCOMPARE(triggered.count(), 1);
    // The box took no part: neither its text nor the filter changed.
    QCOMPARE(box->text(), QStringLiteral("bank"));
    QCOMPARE(shownRecords(webGrid(main)), (QList<int>{1, 4, 5}));
}

void TestSearch::editingKeysStayInTheBox() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    // On the grid the Delete key starts the deletion of a record. The spy shows that the same key,
    // pressed in the box, removes a character and leaves the menu action alone.
    QSignalSpy deleted(menuAction(main, "DeleteEntry"), &QAction::triggered);
    QLineEdit* box = search(main, QStringLiteral("shop"));
    QVERIFY(box != nullptr);

    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->text(), QStringLiteral("hop"));
    // End and Left put the cursor before the last letter, and Delete turns "hop" into "ho". Right
    // has nowhere to go from there, and the typed "p" makes it "hop" again.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Right);
    typeText(box, QStringLiteral("p"));
    QCOMPARE(box->text(), QStringLiteral("hop"));
    // Ctrl+A selects the whole text, so "mail" replaces "hop" instead of being added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->selectedText(), QStringLiteral("hop"));
    typeText(box, QStringLiteral("mail"));
    QCOMPARE(box->text(), QStringLiteral("mail"));
    QCOMPARE(shownRecords(webGrid(main)), (QList<int>{3}));
    QCOMPARE(deleted.count(), 0);
    QVERIFY(main.openRecordDialog() == nullptr);
}

void TestSearch::changeActsOnTheRecordShown() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QVERIFY(search(main, QStringLiteral("bank")) != nullptr);
    // Kept for a comparison of the whole store after the save, which also catches a change to a
    // record that was not meant.
    const std::string before = running->folder.decipheredStore();

    // The third line shown is record 5.
    clickViewRow(grid, 2);
    QCOMPARE(grid.currentRow(), 5);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    auto* dialog = qobject_cast<RecordDialog*>(main.openRecordDialog());
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->ValofN, QStringLiteral("5"));
    // Loaded from the record, the real password included, not from what the grid shows.
    QCOMPARE(changeBox(dialog, "SName")->text(), QStringLiteral("News"));
    QCOMPARE(changeBox(dialog, "Comments")->text(), QStringLiteral("BANK news"));
    // On failure QVERIFY prints the expression alone, where QCOMPARE would print both values, and
    // these are password fields.
    QVERIFY(changeBox(dialog, "PassWord")->text() == QLatin1String("p5"));
    QVERIFY(changeBox(dialog, "PassConfirm")->text() == QLatin1String("p5"));

    // Without this the typed name would be added to the "News" already loaded in the field.
    changeBox(dialog, "SName")->clear();
    typeText(changeBox(dialog, "SName"), QStringLiteral("News two"));
    QTest::mouseClick(child<QPushButton>(dialog, "cmdAdd"), Qt::LeftButton);
    // The window is disabled while the dialog is open. QTRY_VERIFY keeps the event loop running
    // until it is enabled again, so the checks below see the finished save.
    QTRY_VERIFY(main.isEnabled());

    // Exactly that record changed in the store.
    std::string expected = before;
    // 9 is the length of "SN5=News\n" with its newline. The rest of the store must match byte for
    // byte.
    expected.replace(expected.find("SN5=News\n"), 9, "SN5=News two\n");
    QVERIFY(running->folder.decipheredStore() == expected);
    QCOMPARE(storedName(*running, 5), std::string("News two"));
    // The grid shows it on the same line, under the same filter.
    QCOMPARE(grid.cellText(5, 0), QStringLiteral("News two"));
    QCOMPARE(grid.model()->index(2, 0).data().toString(), QStringLiteral("News two"));
    QCOMPARE(shownRecords(grid), (QList<int>{1, 4, 5}));
}

void TestSearch::deleteActsOnTheRecordShownAndShowsEveryRecord() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QLineEdit* box = search(main, QStringLiteral("bank"));
    QVERIFY(box != nullptr);

    clickViewRow(grid, 1); // record 4
    // The key goes to the grid, not to the box, which would use Delete to edit its text.
    QTest::keyClick(&grid, Qt::Key_Delete);
    // openRecordDialog() also hands out the confirmation, which is why the result is kept as a
    // plain QDialog here and not cast to RecordDialog.
    QDialog* confirm = main.openRecordDialog();
    QVERIFY(confirm != nullptr);
    QTest::mouseClick(child<QPushButton>(confirm, "cmdYes"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());

    const std::string store = running->folder.decipheredStore();
    QVERIFY(store.find("Number=5\n") != std::string::npos);
    // The records after the deleted one move up by a number: News goes from 5 to 4 and Forum from
    // 6 to 5.
    for (const auto& [record, name] :
         {std::pair{1, "Bank"}, {2, "Shop"}, {3, "Mail"}, {4, "News"}, {5, "Forum"}})
        QCOMPARE(storedName(*running, record), std::string(name));
    // The filter is gone with its box: every record is shown, the one below current.
    QVERIFY(!box->isVisible());
    QCOMPARE(box->text(), QString());
    QCOMPARE(shownRecords(grid), (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(grid.cellText(4, 0), QStringLiteral("News"));
    // Number 4 now belongs to News, the record that followed the deleted one.
    QCOMPARE(grid.currentRow(), 4);
}

void TestSearch::doubleClickLaunchSiteAndCopyActOnTheRecordShown() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QLineEdit* box = search(main, QStringLiteral("bank"));
    QVERIFY(box != nullptr);

    const QRect second = grid.visualRect(grid.model()->index(1, 2));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, second.center());
    auto* dialog = qobject_cast<RecordDialog*>(main.openRecordDialog());
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->ValofN, QStringLiteral("4"));
    QCOMPARE(changeBox(dialog, "SName")->text(), QStringLiteral("Bänker Club"));
    QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());

    clickViewRow(grid, 0);
    // The click gave the keyboard to the grid. Ctrl+L is sent from the box, and it must still act
    // on record 1, the one clicked.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(running->shell->requests.size(), std::size_t{1});
    QCOMPARE(running->shell->requests.front().file, std::string("bank.example"));

    // The copies take the fields of the record shown on the line clicked.
    clickViewRow(grid, 1);
    QVERIFY(trigger(main, "CopyUserName"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("bob"));
    QVERIFY(trigger(main, "CopyPassword"));
    QVERIFY(clipboard->text(QClipboard::Clipboard) == QLatin1String("p4"));
    QVERIFY(trigger(main, "CopyAddress"));
    QCOMPARE(clipboard->text(QClipboard::Clipboard), QStringLiteral("club.example"));
    // Nothing shown: nothing to copy.
    typeText(box, QStringLiteral("zzz"));
    QVERIFY(!menuAction(main, "CopyUserName")->isEnabled());
    QVERIFY(!menuAction(main, "CopyPassword")->isEnabled());
}

void TestSearch::withoutAClickTheLastRecordShownIsCurrent() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QLineEdit* box = search(main, QStringLiteral("ann"));
    QVERIFY(box != nullptr);
    // All three match by user name: "ann", "ann" and "ann2".
    QCOMPARE(shownRecords(grid), (QList<int>{1, 2, 3}));
    QCOMPARE(grid.currentRow(), 3);

    // A click, then a key that narrows: the last record shown is current again.
    clickViewRow(grid, 0);
    QCOMPARE(grid.currentRow(), 1);
    box->setFocus();
    // "ann2" leaves record 3 alone. Record 1, clicked before, is no longer shown and so cannot
    // stay current.
    typeText(box, QStringLiteral("2"));
    QCOMPARE(shownRecords(grid), (QList<int>{3}));
    QCOMPARE(grid.currentRow(), 3);
    QVERIFY(trigger(main, "ChangeEnt"));
    auto* dialog = qobject_cast<RecordDialog*>(main.openRecordDialog());
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->ValofN, QStringLiteral("3"));
    QCOMPARE(changeBox(dialog, "SName")->text(), QStringLiteral("Mail"));
}

void TestSearch::aWiderFilterKeepsTheCurrentRecordInView_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("clickedLine"); // the line of the view clicked then, or -1
    QTest::addColumn<int>("erased");      // Backspaces then, or -1 for Esc
    QTest::addColumn<int>("current");

    // One record is shown, so it is current; Escape then brings back all sixty, and record 5 must
    // not lose its place to the last one.
    QTest::newRow("Esc after one record") << "site 0005" << -1 << -1 << 5;
    // Nine Backspaces remove the nine characters of "site 0005", so the filter ends with an empty
    // box instead of with Escape.
    QTest::newRow("the box erased") << "site 0005" << -1 << 9 << 5;
    QTest::newRow("a clicked record as the filter widens") << "site 004" << 2 << 2 << 42;
    // With nothing shown there is no current record to keep, so the last of the sixty becomes
    // current.
    QTest::newRow("none shown, then Esc: the last record") << "zzz" << -1 << -1 << kManySites;
}

// The current record stays current while it is shown; else the last record shown is. Either
// way it is the one highlighted on screen, and the one the commands act on.
void TestSearch::aWiderFilterKeepsTheCurrentRecordInView() {
    QFETCH(QString, typed);
    QFETCH(int, clickedLine);
    QFETCH(int, erased);
    QFETCH(int, current);
    auto running = loggedIn(manySites());
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QLineEdit* box = search(main, typed);
    QVERIFY(box != nullptr);
    if (clickedLine >= 0) {
        clickViewRow(grid, clickedLine);
        box->setFocus();
    }

    // Each '\b' in the string stands for one press of Backspace in the box.
    if (erased < 0)
        QTest::keyClick(box, Qt::Key_Escape);
    else
        typeText(box, QString(erased, QLatin1Char('\b')));
    // Makes sure that the filter did widen; with a single record shown the checks below would
    // prove little.
    QVERIFY(grid.shownRecordCount() > 1);
    QCOMPARE(grid.currentRow(), current);
    // rowOf() goes the other way from recordAt(): it takes a record index from 0, hence the - 1,
    // and gives the line of the view.
    const QModelIndex line = grid.model()->index(grid.table().rowOf(current - 1), 0);
    // Being current is not enough: with more lines than fit on screen, the grid has to scroll to
    // the record as the filter widens.
    QVERIFY(grid.visualRect(line).intersects(grid.viewport()->rect()));
    QVERIFY(grid.selectionModel()->isSelected(line));
    // Escape gives the keyboard to the grid, while erasing leaves it in the box, so Ctrl+B goes to
    // whichever has it. The cast gives both branches of the conditional the common type QWidget*.
    QTest::keyClick(grid.hasFocus() ? static_cast<QWidget*>(&grid) : box, Qt::Key_B,
                    Qt::ControlModifier);
    // The copied user name tells which record the command used: for 42 it must be "user0042",
    // padded as in manySites().
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
             QStringLiteral("user%1").arg(current, 4, 10, QLatin1Char('0')));
}

void TestSearch::addUnderAFilterShowsEveryRecord() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = webGrid(main);
    QLineEdit* box = search(main, QStringLiteral("bank"));
    QVERIFY(box != nullptr);
    // Makes record 1 current, so that the test also shows a new record going to the end and not
    // next to the current one.
    clickViewRow(grid, 0);

    QTest::keyClick(box, Qt::Key_N, Qt::ControlModifier);
    auto* dialog = qobject_cast<RecordDialog*>(main.openRecordDialog());
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->ValofN, QStringLiteral("6")); // the stored count, filter or not
    typeText(child<QLineEdit>(dialog, "SName"), QStringLiteral("Bakery"));
    QTest::mouseClick(child<QPushButton>(dialog, "cmdAdd"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());

    // Six records were stored, so the new one is number 7.
    QCOMPARE(storedName(*running, 7), std::string("Bakery"));
    QVERIFY(!box->isVisible());
    QCOMPARE(box->text(), QString());
    // "Bakery" does not match "bank"; had the filter stayed, the record just added would be
    // hidden.
    QCOMPARE(shownRecords(grid), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(grid.currentRow(), 7);
}

void TestSearch::anotherTabEndsTheSearch() {
    auto running = loggedIn();
    QVERIFY(running);
    Main& main = *running->main;
    QLineEdit* box = search(main, QStringLiteral("bank"));
    QVERIFY(box != nullptr);

    // Tabs count from 0, so 1 is the e-mail tab.
    clickTab(main, 1);
    QVERIFY(!box->isVisible());
    QVERIFY(!webGrid(main).isFiltered());
    // Ctrl+F there filters the e-mail grid.
    QVERIFY(search(main, QStringLiteral("smtp")) != nullptr);
    // "smtp" is found in the server name "smtp.home" of the single e-mail record.
    QCOMPARE(shownRecords(main.grid(tessarind::records::emailCategory())), QList<int>{1});
    QVERIFY(!webGrid(main).isFiltered());
    // box was obtained on the web tab, yet typing into it now filters the e-mail grid: one box
    // serves both tabs.
    typeText(box, QStringLiteral("x"));
    QCOMPARE(main.grid(tessarind::records::emailCategory()).shownRecordCount(), 0);
}

// These tests drive real widgets, so they need the full QApplication that QTEST_MAIN sets up here.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
