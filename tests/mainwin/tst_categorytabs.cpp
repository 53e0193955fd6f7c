// The category tabs and their grids in a logged-in main window over a real store: what each
// fill shows and enables, the password mask, and the menu keys while a grid has the focus.
#include "forms/RecordGrid.h"
#include "forms/RecordTableModel.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>

using tessarind::forms::RecordGrid;
using tessarind::forms::RecordTableModel;
using tessarind::mainwin::Main;
using tessarind::testing::child;
using tessarind::testing::clickTab;
using tessarind::testing::menuAction;
using tessarind::testing::TestProgramFolder;
using tessarind::testing::trigger;

namespace {

using Rows = QList<QStringList>;

// The text constants here are built at start-up in the order they are declared, so a constant must
// stay above those that are joined from it, as this one above kRecords.
const QByteArray kUser = "[General]\nUName=Ann\nPWord=pw\n";

// Two web sites, three e-mail accounts of which the second has no keys at all, two
// miscellaneous records with the keys of a deleted third left above the count.
const QByteArray kRecords = kUser +
                            "[Web]\nNumber=2\n"
                            "SN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=s3cret\nNC1=main\n"
                            "SN2=Shop\nSA2=shop.example\nUN2=a2\nPW2=\nNC2=\n"
                            "[Email]\nNumber=3\n"
                            "SN1=Home\nPO1=pop.home\nSM1=smtp.home\nUN1=ann\nPW1=m1\nNC1=n1\n"
                            "SN3=Work\nPO3=pop.work\nSM3=smtp.work\nUN3=aw\nPW3=m3\nNC3=n3\n"
                            "[Misc]\nNumber=2\n"
                            "MN1=Door\nIn1=i1\nMI1=i2\nMIn1=i3\nInf1=i4\nNC1=c1\n"
                            "MN2=Safe\nIn2=j1\nMI2=j2\nMIn2=j3\nInf2=j4\nNC2=c2\n"
                            "MN3=Gone\nIn3=g1\nMI3=g2\nMIn3=g3\nInf3=g4\nNC3=g5\n";

const QStringList kWebHeaders{"Name", "Address", "User name", "Password", "Notes/ Comments"};
const QStringList kEmailHeaders{"Name",      "POP3 Server", "SMTP Server",
                                "User name", "Password",    "Notes/ Comments"};
const QStringList kMiscHeaders{"Name",          "Information 1", "Information 2",
                               "Information 3", "Information 4", "Notes/ Comments"};
// 15 twips a pixel, a part pixel dropped.
const QList<int> kWebWidths{100, 100, 70, 70, 133};
// Shared by the e-mail and the miscellaneous grid, which have six columns each.
const QList<int> kOtherWidths{100, 70, 70, 69, 69, 96};

// A main window over `store`, logged in and shown.
std::unique_ptr<tessarind::testing::RunningMain> loggedIn(const QByteArray& store) {
    return tessarind::testing::loggedInMain(store.toStdString());
}

// Two web sites, and the same store after another program removed the first.
const std::string kAnn = "[General]\nUName=Ann\nPWord=pw\n";
const std::string kTwoSites = kAnn +
                              "[Web]\nNumber=2\nSN1=Aaa\nSA1=a.example\nUN1=ua\nPW1=pa\nNC1=\n"
                              "SN2=Bbb\nSA2=b.example\nUN2=ub\nPW2=pb\nNC2=\n";
// The second site has moved up: what was SN2 is SN1 now, and Number is 1. A grid filled from
// kTwoSites still shows Aaa in row 1, where the file now holds Bbb.
const std::string kFirstSiteRemoved =
    kAnn + "[Web]\nNumber=1\nSN1=Bbb\nSA1=b.example\nUN1=ub\nPW1=pb\nNC1=\n";

// Tabs and categories share one order: 0 web sites, 1 e-mail, 2 miscellaneous. The result refers
// into the shared table and is not a copy, which lets the tests compare categories by address. The
// index is not checked.
const tessarind::records::CategoryDescription& categoryOfTab(int index) {
    return tessarind::records::categories()[static_cast<std::size_t>(index)];
}

} // namespace

class TestCategoryTabs : public QObject {
    Q_OBJECT
private slots:
    void tabFillShowsTheCategory_data();
    void tabFillShowsTheCategory();
    void selectingATabRereadsTheWorkingCopy();
    void aFillShowsWhatTheNextSaveKeeps_data();
    void aFillShowsWhatTheNextSaveKeeps();
    void noCommandActsOnRecordsAnotherProgramMoved_data();
    void noCommandActsOnRecordsAnotherProgramMoved();
    void addGoesAfterRecordsAnotherProgramMoved_data();
    void addGoesAfterRecordsAnotherProgramMoved();
    void malformedCountOnATabEndsTheProgram();
    void passwordsAreMaskedUntilShown();
    void menuKeysReachTheMenuWhileAGridHasTheFocus_data();
    void menuKeysReachTheMenuWhileAGridHasTheFocus();
    void menuBarAsBuilt_data();
    void menuBarAsBuilt();
};

// `rows` lists the records without the header, in the order of the columns. The first three rows
// share one store and differ in the tab; the last three are the ways in which a category can have
// no records.
void TestCategoryTabs::tabFillShowsTheCategory_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("changeAndDelete");
    QTest::addColumn<bool>("launchSite");

    QTest::newRow("web sites, selected again")
        << kRecords << 0 << kWebHeaders << kWebWidths
        << Rows{{"Bank", "bank.example", "ann", "s3cret", "main"},
                {"Shop", "shop.example", "a2", "", ""}}
        << true << true;
    // The count decides how many rows there are, not the keys: record 2 has none and still takes a
    // row of empty cells, so that Work stays in row 3, where its number says.
    QTest::newRow("e-mail with a record without keys")
        << kRecords << 1 << kEmailHeaders << kOtherWidths
        << Rows{{"Home", "pop.home", "smtp.home", "ann", "m1", "n1"},
                {"", "", "", "", "", ""},
                {"Work", "pop.work", "smtp.work", "aw", "m3", "n3"}}
        << true << false;
    QTest::newRow("miscellaneous, keys above the count ignored")
        << kRecords << 2 << kMiscHeaders << kOtherWidths
        << Rows{{"Door", "i1", "i2", "i3", "i4", "c1"}, {"Safe", "j1", "j2", "j3", "j4", "c2"}}
        << true << false;
    // A count of 0 hides the SN1 that is still in the file. With no record to act on, Change,
    // Delete and Launch site are disabled.
    QTest::newRow("no web sites") << (kUser +
                                      "[Web]\nNumber=0\nSN1=old\n[Email]\nNumber=1\nSN1=x\n")
                                  << 0 << kWebHeaders << kWebWidths << Rows{} << false << false;
    // A missing section and, in the next row, a missing count both read as no records; neither is
    // an error, unlike a count that is not a number.
    QTest::newRow("no e-mail section") << (kUser + "[Web]\nNumber=1\nSN1=x\n") << 1 << kEmailHeaders
                                       << kOtherWidths << Rows{} << false << false;
    QTest::newRow("no miscellaneous count") << (kUser + "[Misc]\nMN1=x\n") << 2 << kMiscHeaders
                                            << kOtherWidths << Rows{} << false << false;
}

void TestCategoryTabs::tabFillShowsTheCategory() {
    QFETCH(QByteArray, store);
    QFETCH(int, tab);
    QFETCH(QStringList, headers);
    QFETCH(QList<int>, widths);
    QFETCH(Rows, rows);
    QFETCH(bool, changeAndDelete);
    QFETCH(bool, launchSite);

    auto session = loggedIn(store);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    // The tab is reached from another one, so the start-up fill is not what is seen.
    clickTab(main, (tab + 1) % 3);
    clickTab(main, tab);
    QVERIFY(session->messages->all().isEmpty());

    const auto& category = categoryOfTab(tab);
    // Selecting a tab records the code of its category here. The code is passed with its length,
    // as a string view need not end in a NUL.
    QCOMPARE(
        main.ValforNewDelete,
        QString::fromLatin1(category.code.data(), static_cast<qsizetype>(category.code.size())));
    for (const auto& other : tessarind::records::categories()) {
        // Only the pointer is passed, so the name is read up to a NUL: the frame and grid names in
        // the table must be NUL-terminated text.
        const auto* frame = main.findChild<QFrame*>(QLatin1String(other.frameName.data()));
        QVERIFY(frame != nullptr);
        // Compares addresses, not contents: of the categories' frames, the one that belongs to the
        // selected tab is visible and the others are hidden.
        QCOMPARE(frame->isVisible(), &other == &category);
    }

    const RecordGrid* grid = main.findChild<RecordGrid*>(QLatin1String(category.gridName.data()));
    QVERIFY(grid != nullptr);
    QCOMPARE(grid, &main.grid(category));
    QCOMPARE(grid->columnCount(), headers.size());
    for (int column = 0; column < headers.size(); ++column) {
        QCOMPARE(grid->cellText(0, column), headers[column]);
        // The set width, or the header's own where its text needs more.
        QCOMPARE(grid->columnWidth(column),
                 std::max(widths[column], grid->horizontalHeader()->sectionSizeHint(column)));
        QCOMPARE(grid->columnAlignment(column), Qt::AlignLeft | Qt::AlignTop);
    }
    // The grid counts its header as row 0, so two records give three rows, and record n is in row
    // n.
    QCOMPARE(grid->rows(), rows.size() + 1);
    for (int row = 1; row <= rows.size(); ++row) {
        for (int column = 0; column < headers.size(); ++column) {
            // A password is compared without being printed should it differ.
            if (category.fields[static_cast<std::size_t>(column)].isPassword)
                QVERIFY2(grid->cellText(row, column) == rows[row - 1][column], "a password cell");
            else
                QCOMPARE(grid->cellText(row, column), rows[row - 1][column]);
        }
    }
    // The last record's last cell is current, or row 0's when there is none.
    QCOMPARE(grid->currentRow(), rows.size());
    QCOMPARE(grid->currentColumn(), headers.size() - 1);

    // New stays enabled in an empty category, since adding needs no chosen record.
    QVERIFY(menuAction(main, "cmdNewEntry")->isEnabled());
    QCOMPARE(menuAction(main, "ChangeEnt")->isEnabled(), changeAndDelete);
    QCOMPARE(menuAction(main, "DeleteEntry")->isEnabled(), changeAndDelete);
    QCOMPARE(menuAction(main, "LaunchSite")->isEnabled(), launchSite);
}

void TestCategoryTabs::selectingATabRereadsTheWorkingCopy() {
    auto session = loggedIn(kRecords);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    const auto& misc = tessarind::records::miscCategory();
    clickTab(main, 2);
    QCOMPARE(main.grid(misc).rows(), 3);

    // Records added to the working copy by any means show at the next selection.
    tessarind::records::ProfileAccess profile(main.session().workingCopyPath());
    // Written straight to the file, past the window, so the grid cannot know of it until its next
    // fill. The name replaces that of the deleted third record, and raising the count to 3 brings
    // the record back with its other old keys.
    QVERIFY(profile.WriteProfileValue("Misc", "MN3", "Locker"));
    QVERIFY(profile.WriteProfileValue("Misc", "Number", "3"));
    clickTab(main, 0);
    QCOMPARE(main.grid(misc).rows(), 3); // a hidden grid keeps its last contents
    QVERIFY(menuAction(main, "LaunchSite")->isEnabled());
    clickTab(main, 2);
    QCOMPARE(main.grid(misc).rows(), 4);
    QCOMPARE(main.grid(misc).cellText(3, 0), QStringLiteral("Locker"));
    // The keys left above the old count belong to record 3 again.
    QCOMPARE(main.grid(misc).cellText(3, 1), QStringLiteral("g1"));
}

// What another program did to the working copy, as the fill sees it: an edit that keeps the
// user's section is shown and kept, anything else gives way to the session's copy, which the
// fill shows and the next save keeps.
void TestCategoryTabs::aFillShowsWhatTheNextSaveKeeps_data() {
    QTest::addColumn<QByteArray>("workingCopy"); // null: the working copy is removed
    QTest::addColumn<bool>("shown");
    const QByteArray added = "MN3=Locker\nNumber=3\n";
    QByteArray withLocker = kRecords;
    // The section name is part of the pattern because [Web] has the same count. The new MN3 goes
    // in above the old `MN3=Gone`, which stays in the file: of two equal keys the first is the one
    // read, so the grid shows Locker.
    withLocker.replace("[Misc]\nNumber=2\n", "[Misc]\n" + added);
    // Starts from the copy with the added record, so the test can see that a file with a foreign
    // user section is turned down as a whole and Locker does not slip through.
    QByteArray otherPassword = withLocker;
    otherPassword.replace("PWord=pw\n", "PWord=guess\n");
    QTest::newRow("a record added by the same user") << withLocker << true;
    QTest::newRow("removed") << QByteArray() << false;
    // Empty but not null, which is how the test tells an emptied file from a removed one.
    QTest::newRow("emptied") << QByteArray("") << false;
    QTest::newRow("user section replaced") << otherPassword << false;
}

void TestCategoryTabs::aFillShowsWhatTheNextSaveKeeps() {
    QFETCH(QByteArray, workingCopy);
    QFETCH(bool, shown);
    auto session = loggedIn(kRecords);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    const auto& misc = tessarind::records::miscCategory();
    const std::filesystem::path file = main.session().workingCopyPath();
    if (workingCopy.isNull())
        std::filesystem::remove(file);
    else
        session->folder.write("Tessarind.tmp", workingCopy.toStdString());

    // The fill is what notices the change to the file: it either takes the edit over or writes the
    // session's copy back and says so.
    clickTab(main, 2);
    QCOMPARE(main.grid(misc).rows(), shown ? 4 : 3);
    QCOMPARE(main.grid(misc).cellText(1, 0), QStringLiteral("Door"));
    if (shown)
        QCOMPARE(main.grid(misc).cellText(3, 0), QStringLiteral("Locker"));
    QCOMPARE(session->messages->texts(),
             shown ? QStringList{}
                   : QStringList{QStringLiteral("Tessarind.tmp was removed or changed by another "
                                                "program. It has been written again from the "
                                                "records Tessarind holds.")});

    // A change unrelated to Locker. The save must carry it into the store in each case, and with
    // it either the added record or the session's own records, as the grid has shown them.
    const tessarind::platform::IniEntry change[] = {{"Misc", "NC1", "changed"}};
    QVERIFY(main.session().save(change));
    const std::string stored = session->folder.decipheredStore();
    QCOMPARE(stored.find("MN3=Locker") != std::string::npos, shown);
    QVERIFY(stored.find("NC1=changed") != std::string::npos);
    QVERIFY(stored.find("PWord=pw\n") != std::string::npos);
    clickTab(main, 0);
    clickTab(main, 2);
    QCOMPARE(main.grid(misc).rows(), shown ? 4 : 3);
    // The message comes once: the file was written again at the first fill, so the later ones find
    // nothing wrong.
    QCOMPARE(session->messages->texts().size(), shown ? 0 : 1);
}

// Another program removed the first web site, so the second moved up, and no fill has shown
// it yet: a row of the grid names another record than the one the user chose. No command
// acts on it: each says so and the grid shows the records as they are; the other program's
// edit is what the store holds in the end.
void TestCategoryTabs::noCommandActsOnRecordsAnotherProgramMoved_data() {
    // The copy commands open no dialog, so they appear only with the edit made beforehand. Delete
    // and Change are tried both ways, as the file can also change between opening the dialog and
    // confirming it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("dialogFirst"); // the dialog was open before the edit
    QTest::newRow("delete") << "DeleteEntry" << false;
    QTest::newRow("change") << "ChangeEnt" << false;
    QTest::newRow("copy password") << "CopyPassword" << false;
    QTest::newRow("copy field") << "CopyFieldPW" << false;
    QTest::newRow("delete dialog open") << "DeleteEntry" << true;
    QTest::newRow("change dialog open") << "ChangeEnt" << true;
}

void TestCategoryTabs::noCommandActsOnRecordsAnotherProgramMoved() {
    QFETCH(QString, command);
    QFETCH(bool, dialogFirst);
    auto session = loggedIn(QByteArray::fromStdString(kTwoSites));
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    RecordGrid& web = main.grid(tessarind::records::webCategory());
    // Chooses Aaa. After the edit the same row number stands for Bbb in the file, so a command
    // that went by the number alone would delete, change or copy the wrong record.
    web.setCurrentCell(1, 0);
    const std::string& moved = kFirstSiteRemoved;
    // Confirms the open dialog: Yes for a delete, otherwise the save button after an `x` in the
    // name and in both password boxes, so that the two passwords still agree. A failed check in
    // here leaves only the lambda, so the test asks currentTestFailed() afterwards.
    const auto pressSave = [&] {
        QDialog* dialog = main.openRecordDialog();
        QVERIFY(dialog != nullptr);
        if (command == QLatin1String("DeleteEntry")) {
            QTest::mouseClick(child<QPushButton>(dialog, "cmdYes"), Qt::LeftButton);
            return;
        }
        for (const char* box : {"SName", "PassWord", "PassConfirm"}) {
            // Searching for lists lets a dialog without such a box pass, where a lookup of one
            // child would give a null pointer.
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>(QLatin1String(box)))
                QTest::keyClicks(edit, "x");
        }
        QTest::mouseClick(child<QPushButton>(dialog, "cmdAdd"), Qt::LeftButton);
    };

    // The clipboard belongs to the whole process and may hold text from an earlier row. Once it is
    // cleared, an empty clipboard at the end shows that neither copy command put a password there.
    QGuiApplication::clipboard()->clear();
    if (dialogFirst)
        QVERIFY(trigger(main, command.toLatin1().constData()));
    session->folder.write("Tessarind.tmp", moved);
    if (dialogFirst)
        pressSave();
    else
        QVERIFY(trigger(main, command.toLatin1().constData()));
    if (QTest::currentTestFailed())
        return;

    // The refusal also closes a dialog that was open, so the user has to start again from the
    // refreshed list.
    QTRY_VERIFY(main.openRecordDialog() == nullptr);
    QCOMPARE(session->messages->texts(),
             QStringList{QStringLiteral("Another program changed the records meanwhile, so "
                                        "nothing was done. The list now shows them as they are: "
                                        "choose the record again.")});
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QCOMPARE(web.rows(), 2);
    QCOMPARE(web.cellText(1, 0), QStringLiteral("Bbb"));
    // The refused command has written nothing: the working copy is still byte for byte the other
    // program's edit, and the exit takes that into the store.
    QVERIFY(session->folder.read("Tessarind.tmp") == moved);
    main.Exit_Click();
    QVERIFY(session->folder.decipheredStore() == moved);
}

// An add chooses no record, so another program's edit leaves it nothing to refuse: the new
// record goes after the records as they are now, whether the edit came before New or while
// its dialog was open, and the grid shows them all.
void TestCategoryTabs::addGoesAfterRecordsAnotherProgramMoved_data() {
    QTest::addColumn<bool>("dialogFirst");
    QTest::newRow("moved before New") << false;
    QTest::newRow("moved while the dialog was open") << true;
}

// The edit is written either before or after New opens the dialog. Both orders must end alike, so
// everything from the typing onwards is shared.
void TestCategoryTabs::addGoesAfterRecordsAnotherProgramMoved() {
    QFETCH(bool, dialogFirst);
    auto session = loggedIn(QByteArray::fromStdString(kTwoSites));
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    RecordGrid& web = main.grid(tessarind::records::webCategory());
    const std::string& moved = kFirstSiteRemoved;

    if (dialogFirst)
        QVERIFY(trigger(main, "cmdNewEntry"));
    session->folder.write("Tessarind.tmp", moved);
    if (!dialogFirst)
        QVERIFY(trigger(main, "cmdNewEntry"));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog != nullptr);
    // The same text goes into the password and its confirmation, as the two must agree for the
    // record to be saved.
    for (const char* box : {"SName", "PassWord", "PassConfirm"}) {
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>(QLatin1String(box)))
            QTest::keyClicks(edit, "New");
    }
    QTest::mouseClick(child<QPushButton>(dialog, "cmdAdd"), Qt::LeftButton);

    QTRY_VERIFY(main.openRecordDialog() == nullptr);
    QCOMPARE(session->messages->texts(), QStringList{});
    // The header, Bbb and the new record. The grid still showed two sites when the file was
    // changed, so the count must have been read again.
    QCOMPARE(web.rows(), 3);
    QCOMPARE(web.cellText(1, 0), QStringLiteral("Bbb"));
    QCOMPARE(web.cellText(2, 0), QStringLiteral("New"));
    main.Exit_Click();
    const std::string stored = session->folder.decipheredStore();
    // The new record becomes number 2, after the one record left in the file. Numbered from the
    // old count of 2 it would have been SN3, above the count or with a gap before it.
    for (const char* line : {"Number=2\n", "SN1=Bbb\n", "PW1=pb\n", "SN2=New\n", "PW2=New\n"})
        QVERIFY2(stored.find(line) != std::string::npos, line);
}

// A count that is not a number is fatal even after a good login. The click fills the tab, and the
// message, the end of the program and the hiding of the window all happen within it, so nothing is
// waited for.
void TestCategoryTabs::malformedCountOnATabEndsTheProgram() {
    auto session = loggedIn(kRecords);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    QSignalSpy ended(&main, &Main::programEnded);
    QVERIFY(tessarind::records::ProfileAccess(main.session().workingCopyPath())
                .WriteProfileValue("Email", "Number", "3x"));

    clickTab(main, 1);
    QCOMPARE(session->messages->texts(),
             QStringList{QStringLiteral("An error has occured. This program will now exit.")});
    QCOMPARE(ended.count(), 1);
    QVERIFY(!main.isVisible());
    // Just the header: no e-mail record was shown before the count was found to be unreadable.
    QCOMPARE(main.grid(tessarind::records::emailCategory()).rows(), 1);
    QVERIFY(session->folder.isAtRest());
}

void TestCategoryTabs::passwordsAreMaskedUntilShown() {
    auto session = loggedIn(kRecords);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    // A grid is filled when its tab is selected. The login has filled the web sites already, so
    // these two clicks bring records into the other grids before the mask is checked.
    clickTab(main, 2);
    clickTab(main, 1);
    const RecordGrid& web = main.grid(tessarind::records::webCategory());
    const RecordGrid& email = main.grid(tessarind::records::emailCategory());
    const RecordGrid& misc = main.grid(tessarind::records::miscCategory());
    // Reads what the user sees, through the model, whereas cellText gives the stored value. The
    // model has no header row, so grid row 1 is model row 0.
    auto shown = [](const RecordGrid& grid, int row, int column) {
        return grid.model()->index(row - 1, column).data().toString();
    };
    const QString mask = RecordTableModel::passwordMask();
    // Compared with QVERIFY, so that a failure never prints a password.
    const QString bankPassword = QStringLiteral("s3cret");
    const QString workPassword = QStringLiteral("m3");

    QVERIFY(shown(web, 1, 3) == mask);
    // An empty password stays an empty cell; the mask appears only where there is something to
    // hide.
    QVERIFY(shown(web, 2, 3).isEmpty());
    QVERIFY(shown(email, 1, 4) == mask);
    QCOMPARE(shown(email, 1, 3), QStringLiteral("ann"));
    QVERIFY(web.cellText(1, 3) == bankPassword); // what a change dialog loads

    QAction* toggle = menuAction(main, "ShowPasswords");
    QVERIFY(toggle->isCheckable());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    // Sent to the main window as a key press, so the shortcut itself is tested along with the
    // action.
    QTest::keyClick(&main, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(toggle->isChecked());
    // Both grids change at once without a new fill, the web grid even though its tab is not the
    // selected one.
    QVERIFY(shown(web, 1, 3) == bankPassword);
    QVERIFY(shown(email, 3, 4) == workPassword);
    QCOMPARE(shown(misc, 1, 3), QStringLiteral("i3"));

    // A fill while they are shown shows them too; turning the item off masks them again.
    clickTab(main, 0);
    QVERIFY(shown(web, 1, 3) == bankPassword);
    toggle->trigger();
    QVERIFY(shown(web, 1, 3) == mask);
    QVERIFY(shown(email, 3, 4) == mask);
}

void TestCategoryTabs::menuKeysReachTheMenuWhileAGridHasTheFocus_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("web sites") << 0;
    QTest::newRow("e-mail") << 1;
}

void TestCategoryTabs::menuKeysReachTheMenuWhileAGridHasTheFocus() {
    QFETCH(int, tab);
    auto session = loggedIn(kRecords);
    QVERIFY(session != nullptr);
    Main& main = *session->main;
    // Qt delivers shortcuts only in an active window, so the keys below would go nowhere if the
    // test did not wait for this.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    clickTab(main, tab);
    RecordGrid& grid = main.grid(categoryOfTab(tab));
    grid.setFocus();
    QVERIFY(grid.hasFocus());

    QSignalSpy change(menuAction(main, "ChangeEnt"), &QAction::triggered);
    QSignalSpy remove(menuAction(main, "DeleteEntry"), &QAction::triggered);
    QSignalSpy launch(menuAction(main, "LaunchSite"), &QAction::triggered);
    // Change and Delete open a dialog each, left through its second button.
    auto pressAndLeave = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char* leave) {
        QTest::keyClick(&grid, key, modifiers);
        QDialog* dialog = main.openRecordDialog();
        QVERIFY(dialog != nullptr);
        QTest::mouseClick(child<QPushButton>(dialog, leave), Qt::LeftButton);
        QTRY_VERIFY(main.isEnabled());
        grid.setFocus();
    };
    // Qt's item views treat Ctrl+C as their own copy key, so this shows that the grid leaves it to
    // the menu. Neither dialog is confirmed, so the records stay as they were for the next step.
    pressAndLeave(Qt::Key_C, Qt::ControlModifier, "cmdCancel");
    pressAndLeave(Qt::Key_Delete, Qt::NoModifier, "CmdNo");
    QTest::keyClick(&grid, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(change.count(), 1);
    QCOMPARE(remove.count(), 1);
    // Launch site answers only on the web-site tab, where it is enabled.
    QCOMPARE(launch.count(), tab == 0 ? 1 : 0);
}

void TestCategoryTabs::menuBarAsBuilt_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items"); // objectName|caption|shortcut, "-" a separator

    // An item without a shortcut still ends in a bar, so that splitting it gives three parts and
    // the third is an empty key sequence.
    QTest::newRow("File") << "File"
                          << "&File"
                          << QStringList{"Lock|&Lock|Ctrl+Shift+L", "ImportCsv|&Import...|",
                                         "ExportCsv|&Export...|", "Exit|E&xit|"};
    // The menu is looked up by its object name, which differs from its title. The last two
    // literals have no comma between them and form one item.
    QTest::newRow("Account") << "Options"
                             << "&Account"
                             << QStringList{"cmdNewEntry|&New|Ctrl+N",
                                            "ChangeEnt|&Change|Ctrl+C",
                                            "DeleteEntry|&Delete|Del",
                                            "CopyUserName|Copy &user name|Ctrl+B",
                                            "CopyPassword|Copy pass&word|Ctrl+Shift+C",
                                            "CopyField|Copy &field|",
                                            "TypeUserPass|&Type user name and password|"
                                            "Ctrl+Shift+V"};
    QTest::newRow("Utilities") << "Utils"
                               << "&Utilities"
                               << QStringList{"chgUsrProf|&Change user profile|Ctrl+U",
                                              "-",
                                              "LaunchSite|&Launch site|Ctrl+L",
                                              "ShowPasswords|Show &passwords|Ctrl+H",
                                              "ShowOptions|&Options...|Ctrl+,",
                                              "-",
                                              "MGroup|&Make program group and items|Ctrl+P"};
    QTest::newRow("Help") << "HelpMain"
                          << "&Help"
                          << QStringList{"Help|&Help|F1", "-",
                                         "VCSite|Visit &Marrowind Software's site|", "-",
                                         "About|&About|"};
}

// Needs no store and no login: the menus exist as soon as the window is constructed, and Form_Load
// is not called.
void TestCategoryTabs::menuBarAsBuilt() {
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    TestProgramFolder folder;
    Main main(folder.path(), tessarind::testing::testServices());
    auto* found = main.menuBar()->findChild<QMenu*>(menu);
    QVERIFY(found != nullptr);
    QCOMPARE(found->title(), title);
    const QList<QAction*> actions = found->actions();
    // Compared before the loop, which uses one index for both lists and would run past the end of
    // a menu that is too short.
    QCOMPARE(actions.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i] == QLatin1String("-")) {
            QVERIFY(actions[i]->isSeparator());
            continue;
        }
        const QStringList parts = items[i].split(QLatin1Char('|'));
        QCOMPARE(actions[i]->objectName(), parts[0]);
        QCOMPARE(actions[i]->text(), parts[1]);
        QCOMPARE(actions[i]->shortcut(), QKeySequence(parts[2]));
        QVERIFY(actions[i]->isEnabled()); // every item is enabled when the window is built
    }
}

QTEST_MAIN(TestCategoryTabs)
#include "tst_categorytabs.moc"
