// The record commands and the add, change and delete dialogs of the three categories, driven
// through the real main window over a real store and the real encryptor.
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "recorddialogs/ConfirmDelete.h"
#include "recorddialogs/RecordCommands.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/ProfileAccess.h"
#include "support/MainTestSupport.h"
#include "support/OpenStore.h"
#include "support/WidgetDriving.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>

using tessarind::forms::RecordGrid;
using tessarind::mainwin::Main;
using tessarind::recorddialogs::ConfirmDelete;
using tessarind::recorddialogs::RecordDialog;
using tessarind::records::CategoryDescription;
using tessarind::testing::child;
using tessarind::testing::clickTab;
using tessarind::testing::loggedInMain;
using tessarind::testing::menuAction;
using tessarind::testing::RunningMain;
using tessarind::testing::TestProgramFolder;
using tessarind::testing::trigger;

namespace {

using Rows = QList<QStringList>;

// A tab's number is also the index of its category: 0 is web, 1 e-mail, 2 miscellaneous. The index
// is not checked, so data rows must stay within 0 to 2.
const CategoryDescription& categoryAt(int tab) {
    return tessarind::records::categories()[static_cast<std::size_t>(tab)];
}

// The descriptions hold their names and prefixes as string views, which need not end in a zero
// byte, so the length is passed along with the pointer.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text of a field of a sample record: "SN 3", "PW 3".
QString sampleText(const CategoryDescription& category, int record, int column) {
    // The value is the field's prefix and the record's number, so the key SN3 starts out holding
    // "SN 3". A cell that lands in the wrong row or column therefore shows up in a comparison,
    // because the text still says where it came from.
    return fromUtf8(category.fields[static_cast<std::size_t>(column)].prefix) + ' ' +
           QString::number(record);
}

QStringList sampleRecord(const CategoryDescription& category, int record) {
    // The fields come out in the column order of the description. The grid, the dialog's boxes and
    // the stored cells are compared in that same order, so a sample record can be used against all
    // three.
    QStringList fields;
    for (int column = 0; column < category.columnCount(); ++column)
        fields.append(sampleText(category, record, column));
    return fields;
}

// The numbers name the samples, not their positions, and need not be consecutive. After the delete
// of record 3 of five the expected rows are {1, 2, 4, 5}: the sample "SN 4" then stands in the
// third row.
Rows sampleRecords(const CategoryDescription& category, QList<int> numbers) {
    Rows rows;
    for (int number : numbers)
        rows.append(sampleRecord(category, number));
    return rows;
}

// The user Ann (password "pw") with `counts` sample records in the three categories.
std::string storeWith(std::array<int, 3> counts) {
    // The text is written as the plain form of the store, with records numbered from 1. A count of
    // 0 writes the section with Number=0 and no record keys. For web with a count of 1 the section
    // reads Number=1, then SN1=SN 1, SA1=SA 1 and so on through the columns.
    std::string text = "[General]\nUName=Ann\nPWord=pw\n";
    for (int tab = 0; tab < 3; ++tab) {
        const CategoryDescription& category = categoryAt(tab);
        text.append("[").append(category.section).append("]\nNumber=");
        text.append(std::to_string(counts[static_cast<std::size_t>(tab)])).append("\n");
        for (int record = 1; record <= counts[static_cast<std::size_t>(tab)]; ++record) {
            for (int column = 0; column < category.columnCount(); ++column) {
                text += tessarind::records::recordKey(
                            category.fields[static_cast<std::size_t>(column)].prefix, record) +
                        "=" + sampleText(category, record, column).toStdString() + "\n";
            }
        }
    }
    return text;
}

// Gives the tab under test its count and each other category one record: only(1, 5) is {1, 5, 1}.
std::array<int, 3> only(int tab, int count) {
    std::array<int, 3> counts{1, 1, 1};
    counts[static_cast<std::size_t>(tab)] = count;
    return counts;
}

// The store as the last commit wrote it, read the way the program reads a working copy.
class StoredCopy {
public:
    // The deciphered text goes into a file of its own, so reading it does not touch the program's
    // folder. The stream is a temporary that closes at the end of its statement. The file is
    // therefore complete before the profile is opened on it, which is also why the profile is
    // optional and filled in afterwards.
    explicit StoredCopy(const TestProgramFolder& folder)
        : path_(std::filesystem::path(dir_.path().toStdString()) / "stored.ini") {
        std::ofstream(path_, std::ios::binary) << folder.decipheredStore();
        profile_.emplace(path_);
    }

    Rows records(const CategoryDescription& category) const {
        Rows rows;
        // A category that cannot be read becomes one row saying "<malformed>". A comparison with
        // expected records then fails with a readable text, and the empty result is not
        // dereferenced.
        const auto read = tessarind::records::readCategory(*profile_, category);
        if (!read)
            return {{QStringLiteral("<malformed>")}};
        for (int record = 0; record < read->count; ++record) {
            QStringList row;
            for (int column = 0; column < category.columnCount(); ++column) {
                // The cells lie in one flat list, record after record, with the record counted
                // from 0 here. In a category of five columns, column 2 of the second record is
                // cell 1 * 5 + 2 = 7.
                const std::string_view cell =
                    read->cells[static_cast<std::size_t>(record * category.columnCount() + column)];
                row.append(fromUtf8(cell));
            }
            rows.append(row);
        }
        return rows;
    }

    QString value(const CategoryDescription& category, const std::string& key) const {
        // The default stands in for a key that is not there, so a key that is absent differs from
        // one that is present and empty. The delete test depends on this: it expects the last
        // record's keys to remain with empty values.
        constexpr std::string_view kMissing = "<missing>";
        return QString::fromStdString(profile_->ReadProfileValue(category.section, key, kMissing));
    }

    // The value's bytes as stored, whole and undecoded.
    QByteArray bytes(const CategoryDescription& category, const std::string& key) const {
        // Goes round the decoding that the other readers do through QString. Text that is not
        // valid UTF-8 would not come back from that decoding byte for byte, so the test of code
        // page values compares here.
        return QByteArray::fromStdString(
            profile_->storedValue(category.section, key).value_or("<missing>"));
    }

private:
    // The order of these members matters. The path is built from the directory during
    // construction, so the directory must be declared first. Members are destroyed in reverse, so
    // the profile goes before the directory that holds its file is removed.
    QTemporaryDir dir_;
    std::filesystem::path path_;
    std::optional<tessarind::records::ProfileAccess> profile_;
};

Rows gridRows(const RecordGrid& grid) {
    Rows rows;
    // Row 0 of the grid is its header and rows() counts it, so records start at row 1. A grid of
    // three records has rows() equal to 4 and gives three lists here. Rows left empty by a delete
    // are included.
    for (int row = 1; row < grid.rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells.append(grid.cellText(row, column));
        rows.append(cells);
    }
    return rows;
}

// The row a delete leaves at the end of the grid, with one empty text for each column.
QStringList emptyRecord(const CategoryDescription& category) {
    return QStringList(category.columnCount(), QString());
}

// A main window over the store, logged in, with the tab of the category selected.
std::unique_ptr<RunningMain> openOn(int tab, std::array<int, 3> counts) {
    // Returns null when the login did not give a window, and the tab is then not clicked. Callers
    // check the pointer with QVERIFY before they use it, because QVERIFY only leaves the function
    // it stands in and could not stop the test from in here.
    auto running = loggedInMain(storeWith(counts));
    if (running)
        clickTab(*running->main, tab);
    return running;
}

// The cast gives null both when no dialog is open and when the open one is of another type, so a
// single QVERIFY in the caller covers both.
template <typename Dialog> Dialog* openDialog(const Main& main) {
    return qobject_cast<Dialog*>(main.openRecordDialog());
}

// The dialog's text boxes in column order, and the confirmation box where there is one.
struct Boxes {
    QList<QLineEdit*> fields;
    QLineEdit* confirm = nullptr;
};

Boxes boxesOf(const RecordDialog& dialog) {
    Boxes boxes;
    // The add and the change dialog give their text boxes different object names, so the purpose
    // of the dialog decides which name of each field is looked up. The confirmation box has the
    // same name in both.
    const bool adding = dialog.purpose() == RecordDialog::Purpose::Add;
    for (const auto& field : dialog.category().fields) {
        const std::string name(adding ? field.addBox : field.changeBox);
        boxes.fields.append(child<QLineEdit>(&dialog, name.c_str()));
    }
    if (dialog.category().confirmsPassword)
        boxes.confirm = child<QLineEdit>(&dialog, "PassConfirm");
    return boxes;
}

// Gives -1 for a category without a password field. The result may be used as an index only after
// a check, or where the category is known to have a password.
int passwordColumn(const CategoryDescription& category) {
    for (int column = 0; column < category.columnCount(); ++column) {
        if (category.fields[static_cast<std::size_t>(column)].isPassword)
            return column;
    }
    return -1;
}

// Types `fields` into the dialog as a user does, the password into its confirmation too.
void typeRecord(const RecordDialog& dialog, const QStringList& fields) {
    // Each box is cleared first because it may already hold text: the scheme in the address box of
    // a web add, or the record's own values in a change. The list must have at least as many
    // entries as the category has columns.
    const Boxes boxes = boxesOf(dialog);
    for (int column = 0; column < boxes.fields.size(); ++column) {
        boxes.fields[column]->clear();
        tessarind::testing::typeText(boxes.fields[column], fields[column]);
    }
    // A category that has a confirmation box must also have a password column, or the index below
    // would be -1. With both boxes given the same text the dialog can be saved; a test that wants
    // a mismatch overwrites the confirmation afterwards.
    if (boxes.confirm != nullptr) {
        boxes.confirm->clear();
        tessarind::testing::typeText(boxes.confirm, fields[passwordColumn(dialog.category())]);
    }
}

// The add button is called cmdAdd in all three categories, while the name of the change button is
// taken from the category's description.
QPushButton* saveButton(const RecordDialog& dialog) {
    const bool adding = dialog.purpose() == RecordDialog::Purpose::Add;
    const std::string name(adding ? "cmdAdd" : dialog.category().dialogs.changeButton);
    return child<QPushButton>(&dialog, name.c_str());
}

// Must come before other columns in a data function, because the rows stream their values in the
// order of the columns and give the tab first.
void addCategoryColumn() {
    QTest::addColumn<int>("tab");
}

// Each row carries the tab number and nothing else, so it fits a table whose only column is the
// one from addCategoryColumn. The suffix keeps row names apart if it is called more than once for
// one table.
void addRowPerCategory(const char* suffix = "") {
    QTest::newRow(qPrintable(QStringLiteral("web%1").arg(suffix))) << 0;
    QTest::newRow(qPrintable(QStringLiteral("email%1").arg(suffix))) << 1;
    QTest::newRow(qPrintable(QStringLiteral("misc%1").arg(suffix))) << 2;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has put in
// its table, and QFETCH reads the values of that row by column name. Each test builds its own
// store and its own window or session, so none relies on what another left behind. Most follow one
// path: fill the store, trigger a command, drive the dialog, then compare the grid, the working
// copy and the deciphered store.
class TestRecordDialogs : public QObject {
    Q_OBJECT
private slots:
    void newHandsOverTheStoredCount_data();
    void newHandsOverTheStoredCount();
    void changeAndDeleteHandOverTheCurrentRow_data();
    void changeAndDeleteHandOverTheCurrentRow();
    void doubleClickOnAGridWithoutRecordsDoesNothing_data();
    void doubleClickOnAGridWithoutRecordsDoesNothing();
    void launchSiteAnswersOnlyOnTheWebTab();
    void mainWindowTakesNoInputWhileADialogIsOpen();
    void changeOnARowWithoutARecordOpensNothing_data();
    void changeOnARowWithoutARecordOpensNothing();
    void workingCopyMeddledWithBeforeACommandLosesNothing_data();
    void workingCopyMeddledWithBeforeACommandLosesNothing();
    void aBadCountOfTheUsersOwnEditEndsTheProgramAndKeepsTheStore();

    void addSavesTheNextRecord_data();
    void addSavesTheNextRecord();
    void addWithEveryBoxEmpty_data();
    void addWithEveryBoxEmpty();
    void passwordMismatchWritesNothing_data();
    void passwordMismatchWritesNothing();
    void webAddPutsTheCursorAfterTheScheme();
    void changeLoadsAndSavesTheCurrentRecord_data();
    void changeLoadsAndSavesTheCurrentRecord();
    void cancelAndNoCommitNothing_data();
    void cancelAndNoCommitNothing();
    void failedCommitChangesNothing_data();
    void failedCommitChangesNothing();

    void deleteKeepsEveryOtherRecord_data();
    void deleteKeepsEveryOtherRecord();
    void addAfterDeletingTheLastReusesItsKeys();
    void launchSiteOpensTheStoredAddress_data();
    void launchSiteOpensTheStoredAddress();

    void longAndCodePageValuesSurviveADeleteAndAChange_data();
    void longAndCodePageValuesSurviveADeleteAndAChange();
    void newRefusesAtTheRecordLimit_data();
    void newRefusesAtTheRecordLimit();
};

void TestRecordDialogs::newHandsOverTheStoredCount_data() {
    addCategoryColumn();
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("deletedLast"); // the last record deleted first: one row too many
    QTest::addColumn<QString>("handedOver");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromUtf8(categoryAt(tab).section);
        QTest::newRow(qPrintable(name + ", empty")) << tab << 0 << 0 << "0";
        QTest::newRow(qPrintable(name + ", five")) << tab << 5 << 0 << "5";
        // Three records with the last deleted leave a stored count of 2, while the grid still has
        // three record rows. The expected "2" can thus not come from the number of rows in the
        // grid.
        QTest::newRow(qPrintable(name + ", last of three deleted")) << tab << 3 << 1 << "2";
    }
}

void TestRecordDialogs::newHandsOverTheStoredCount() {
    QFETCH(int, tab);
    QFETCH(int, count);
    QFETCH(int, deletedLast);
    QFETCH(QString, handedOver);
    auto running = openOn(tab, only(tab, count));
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = main.grid(categoryAt(tab));
    // No row is chosen before the delete, because a fresh fill leaves the last record as the
    // current one. Afterwards rows() is still count + 1, the header and three rows, although only
    // two records are stored.
    if (deletedLast != 0) {
        QVERIFY(trigger(main, "DeleteEntry"));
        QTest::mouseClick(child<QPushButton>(main.openRecordDialog(), "cmdYes"), Qt::LeftButton);
        QVERIFY(main.isEnabled());
        QCOMPARE(grid.rows(), count + 1);
    }
    // Moves the current row away from the last record where there are enough rows. With five
    // records the current row is then 2 while New must still hand over "5", which shows that the
    // selection plays no part.
    if (grid.rows() > 2)
        grid.setCurrentRow(2);

    QVERIFY(trigger(main, "cmdNewEntry"));
    auto* dialog = openDialog<RecordDialog>(main);
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), fromUtf8(categoryAt(tab).dialogs.add));
    // For an add, ValofN is the number of records already stored, as text. The new record gets the
    // number after it.
    QCOMPARE(dialog->ValofN, handedOver);
    QVERIFY(dialog->isVisible());
    QVERIFY(!main.isEnabled());
}

void TestRecordDialogs::changeAndDeleteHandOverTheCurrentRow_data() {
    addCategoryColumn();
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("clickRow2");
    QTest::addColumn<QString>("handedOver");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromUtf8(categoryAt(tab).section);
        for (const char* command : {"ChangeEnt", "DeleteEntry"}) {
            QTest::newRow(qPrintable(name + " " + command + " after a click on row 2"))
                << tab << command << true << "2";
            // Without a click the current row is the one the fill left, the last of the five
            // records, hence "5".
            QTest::newRow(qPrintable(name + " " + command + " without a click"))
                << tab << command << false << "5";
        }
    }
}

void TestRecordDialogs::changeAndDeleteHandOverTheCurrentRow() {
    QFETCH(int, tab);
    QFETCH(QString, command);
    QFETCH(bool, clickRow2);
    QFETCH(QString, handedOver);
    auto running = openOn(tab, only(tab, 5));
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = main.grid(category);
    if (clickRow2) {
        // The model does not count the header, so its rows start at 0: model row 1 is row 2 of the
        // grid. The click goes to the viewport because that is the widget of an item view that
        // receives mouse events in cell coordinates.
        const QModelIndex cell = grid.model()->index(1, 0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        QCOMPARE(grid.currentRow(), 2);
    }

    QVERIFY(trigger(main, command.toLatin1().constData()));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog);
    // Both dialogs carry the current row in ValofN, but they are separate classes, so each command
    // has its own cast. The cast is verified before the members are read.
    if (command == QStringLiteral("ChangeEnt")) {
        auto* change = qobject_cast<RecordDialog*>(dialog);
        QVERIFY(change);
        QCOMPARE(change->objectName(), fromUtf8(category.dialogs.change));
        QCOMPARE(change->ValofN, handedOver);
    } else {
        auto* confirm = qobject_cast<ConfirmDelete*>(dialog);
        QVERIFY(confirm);
        QCOMPARE(confirm->objectName(), fromUtf8(category.dialogs.confirm));
        QCOMPARE(confirm->ValofN, handedOver);
    }
}

void TestRecordDialogs::doubleClickOnAGridWithoutRecordsDoesNothing_data() {
    addCategoryColumn();
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromUtf8(categoryAt(tab).section);
        QTest::newRow(qPrintable(name + " without records")) << tab << 0 << false;
        QTest::newRow(qPrintable(name + " with a record")) << tab << 1 << true;
    }
}

// The two kinds of row differ only in the count. With one record the double click opens the record
// dialog with ValofN "1" and disables the main window; with none, no dialog opens and the window
// stays enabled.
void TestRecordDialogs::doubleClickOnAGridWithoutRecordsDoesNothing() {
    QFETCH(int, tab);
    QFETCH(int, count);
    QFETCH(bool, opens);
    auto running = openOn(tab, only(tab, count));
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = main.grid(categoryAt(tab));
    // On the header row, which acts on the current row as any other place does.
    QTest::mouseDClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(main.openRecordDialog() != nullptr, opens);
    QCOMPARE(main.isEnabled(), !opens);
    if (opens)
        QCOMPARE(qobject_cast<RecordDialog*>(main.openRecordDialog())->ValofN, QStringLiteral("1"));
}

void TestRecordDialogs::launchSiteAnswersOnlyOnTheWebTab() {
    // The web category is given records too, so there would be an address to open. That nothing is
    // requested is then due to the selected tab, not to an empty list.
    auto running = openOn(1, {2, 2, 2});
    QVERIFY(running);
    Main& main = *running->main;
    main.activateWindow();
    // A shortcut only answers in the active window. Without the wait the key press could go
    // unanswered for that reason alone, and the test would pass without showing anything.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!menuAction(main, "LaunchSite")->isEnabled());
    QVERIFY(running->shell->requests.empty());
}

void TestRecordDialogs::mainWindowTakesNoInputWhileADialogIsOpen() {
    auto running = openOn(0, {3, 1, 1});
    QVERIFY(running);
    Main& main = *running->main;
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(trigger(main, "cmdNewEntry"));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog);
    QVERIFY(!main.isEnabled());

    // Keys and clicks meant for the main window open nothing more and open nothing.
    RecordGrid& grid = main.grid(categoryAt(0));
    // These events are sent straight to the widgets, although the window is disabled and a user
    // could not reach it. The shortcuts and the double click would each start a command if the
    // window still took input.
    QTest::keyClick(&main, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_L, Qt::ControlModifier);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.model()->index(0, 0)).center());
    QCOMPARE(main.openRecordDialog(), dialog);
    QVERIFY(running->shell->requests.empty());
    // A second dialog could exist without openRecordDialog() reporting it, so the children of the
    // main window are counted as well.
    QCOMPARE(main.findChildren<RecordDialog*>().size(), 1);
}

void TestRecordDialogs::changeOnARowWithoutARecordOpensNothing_data() {
    addCategoryColumn();
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("deleted");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromUtf8(categoryAt(tab).section);
        QTest::newRow(qPrintable(name + ", the only record deleted")) << tab << 1 << 1;
        // After the delete of record 3 of five, the later records move up and it is row 5 that is
        // empty, not row 3. The test therefore goes to the row numbered by the old count, not to
        // the deleted one.
        QTest::newRow(qPrintable(name + ", the middle of five deleted")) << tab << 5 << 3;
    }
}

void TestRecordDialogs::changeOnARowWithoutARecordOpensNothing() {
    QFETCH(int, tab);
    QFETCH(int, count);
    QFETCH(int, deleted);
    auto running = openOn(tab, only(tab, count));
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = main.grid(categoryAt(tab));
    // Deletes through the dialog rather than in the store, because the empty row exists only in a
    // grid that has not been filled again since.
    grid.setCurrentCell(deleted, 0);
    QVERIFY(trigger(main, "DeleteEntry"));
    QTest::mouseClick(child<QPushButton>(main.openRecordDialog(), "cmdYes"), Qt::LeftButton);
    QVERIFY(main.isEnabled());

    // The row the delete left empty: Change stays enabled, but there is no record to change.
    grid.setCurrentCell(count, 0);
    QVERIFY(trigger(main, "ChangeEnt"));
    QVERIFY(main.openRecordDialog() == nullptr);
    // The double click is tried on the same row as the menu command, as both lead to the change
    // dialog. Row count of the grid is model row count - 1, so row 5 is index 4.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       grid.visualRect(grid.model()->index(count - 1, 0)).center());
    QVERIFY(main.openRecordDialog() == nullptr);
    QVERIFY(main.isEnabled());
}

void TestRecordDialogs::workingCopyMeddledWithBeforeACommandLosesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("save");
    // Removed, or written over by another user's text whose count is no count.
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QList<int>>("kept"); // of the three web sites, then the added one (9)
    // The command must work from the three records the user had, whichever way the file was
    // disturbed. An add ends with {1, 2, 3, 9}, where 9 is the sample typed into the dialog; the
    // delete of the first ends with {2, 3}.
    QTest::newRow("new after a removal") << "cmdNewEntry"
                                         << "cmdAdd" << true << QList<int>{1, 2, 3, 9};
    QTest::newRow("new after another user's bad count")
        << "cmdNewEntry"
        << "cmdAdd" << false << QList<int>{1, 2, 3, 9};
    QTest::newRow("delete of the first after a removal") << "DeleteEntry"
                                                         << "cmdYes" << true << QList<int>{2, 3};
}

void TestRecordDialogs::workingCopyMeddledWithBeforeACommandLosesNothing() {
    QFETCH(QString, command);
    QFETCH(QString, save);
    QFETCH(bool, removed);
    QFETCH(QList<int>, kept);
    auto running = openOn(0, {3, 2, 2});
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& web = categoryAt(0);
    // Sets the row that the delete case removes. New takes no notice of it.
    main.grid(web).setCurrentCell(1, 0);
    if (removed) {
        std::filesystem::remove(running->folder.file("Tessarind.tmp"));
    } else {
        // The foreign text has another user, no e-mail or miscellaneous section and a count that
        // is no number. If any of it were used, the checks of ValofN and of the stored records
        // below would show it.
        running->folder.write("Tessarind.tmp", "[General]\nUName=Eve\nPWord=x\n[Web]\nNumber=2x\n");
    }

    QVERIFY(trigger(main, command.toLatin1().constData()));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog);
    // Only an add has boxes to fill. In the delete case the dialog is the confirmation, the cast
    // gives null, and the button is clicked without any typing.
    if (auto* record = qobject_cast<RecordDialog*>(dialog)) {
        QCOMPARE(record->ValofN, QStringLiteral("3"));
        typeRecord(*record, sampleRecord(web, 9));
    }
    QTest::mouseClick(child<QPushButton>(dialog, save.toLatin1().constData()), Qt::LeftButton);

    QVERIFY(main.openRecordDialog() == nullptr);
    // One message in all, starting with the name of the file, for the whole course of opening the
    // dialog and saving. The user is told of the disturbance once and not again at the save.
    QVERIFY(running->messages->texts().size() == 1);
    QVERIFY(running->messages->texts().first().startsWith(QStringLiteral("Tessarind.tmp")));
    const StoredCopy stored(running->folder);
    QCOMPARE(stored.records(web), sampleRecords(web, kept));
    // The e-mail records were not part of the command. They are checked because a commit writes
    // the whole store, so a category lost from the working copy would be lost from the store with
    // it.
    QCOMPARE(stored.records(categoryAt(1)), sampleRecords(categoryAt(1), {1, 2}));
    // Text equality of the two files shows that the working copy was put back in full and not
    // merely the category that was changed.
    QVERIFY(running->folder.decipheredStore() == running->folder.read("Tessarind.tmp"));
}

// The user's own other program wrote a count that is no count: the working copy is the
// user's, so New finds a malformed store and the program ends, as at any fill; the store
// keeps every record it held, and the next start opens it.
void TestRecordDialogs::aBadCountOfTheUsersOwnEditEndsTheProgramAndKeepsTheStore() {
    auto running = openOn(0, {3, 2, 2});
    QVERIFY(running);
    Main& main = *running->main;
    // The spy has to be connected before the command, since the signal is emitted while the
    // command runs and would otherwise be missed.
    QSignalSpy ended(&main, &Main::programEnded);
    const std::string store = running->folder.decipheredStore();
    // The edit is made through a separate profile object on the session's own path. It is a
    // temporary, gone at the end of the statement, so the command finds the changed file with no
    // other profile of the test on it.
    QVERIFY(tessarind::records::ProfileAccess(main.session().workingCopyPath())
                .WriteProfileValue("Web", "Number", "2x"));

    QVERIFY(trigger(main, "cmdNewEntry"));
    QVERIFY(main.openRecordDialog() == nullptr);
    QCOMPARE(running->messages->texts(),
             QStringList{QStringLiteral("An error has occured. This program will now exit.")});
    QCOMPARE(ended.count(), 1);
    QVERIFY(running->folder.isAtRest());
    QVERIFY(running->folder.decipheredStore() == store);
}

void TestRecordDialogs::addSavesTheNextRecord_data() {
    addCategoryColumn();
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("keys"); // of the new record, in column order
    QTest::addColumn<bool>("changeEnabled");
    QTest::addColumn<bool>("launchEnabled");
    // The keys are spelled out here instead of being built with recordKey, so a change in how keys
    // are formed makes this test fail. Counts of 9 and 11 lead to two-digit numbers: with nine
    // records stored the new one is written under SN10.
    QTest::newRow("web, first") << 0 << 0 << QStringList{"SN1", "SA1", "UN1", "PW1", "NC1"} << true
                                << true;
    QTest::newRow("web, tenth") << 0 << 9 << QStringList{"SN10", "SA10", "UN10", "PW10", "NC10"}
                                << true << true;
    // E-mail and miscellaneous adds enable Delete only: Change keeps what the fill gave it.
    QTest::newRow("email, first") << 1 << 0 << QStringList{"SN1", "PO1", "SM1", "UN1", "PW1", "NC1"}
                                  << false << false;
    // With nine records the fill has already enabled Change, and the add leaves it so. With none
    // it was disabled and stays disabled, which is the difference between this row and the one
    // before.
    QTest::newRow("email, tenth") << 1 << 9
                                  << QStringList{"SN10", "PO10", "SM10", "UN10", "PW10", "NC10"}
                                  << true << false;
    QTest::newRow("misc, first") << 2 << 0
                                 << QStringList{"MN1", "In1", "MI1", "MIn1", "Inf1", "NC1"} << false
                                 << false;
    QTest::newRow("misc, twelfth")
        << 2 << 11 << QStringList{"MN12", "In12", "MI12", "MIn12", "Inf12", "NC12"} << true
        << false;
}

void TestRecordDialogs::addSavesTheNextRecord() {
    QFETCH(int, tab);
    QFETCH(int, count);
    QFETCH(QStringList, keys);
    QFETCH(bool, changeEnabled);
    QFETCH(bool, launchEnabled);
    auto running = openOn(tab, only(tab, count));
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = main.grid(category);

    QVERIFY(trigger(main, "cmdNewEntry"));
    auto* dialog = openDialog<RecordDialog>(main);
    QVERIFY(dialog);
    // Texts that an ini file could easily alter: separators and brackets, blanks at both ends, a
    // pair of enclosing quotes, and characters of two, three and four bytes in UTF-8. The list has
    // six entries, and mid() cuts it to five for the web category.
    const QStringList typed{"Ann's =;[x]", " two  ", "\"q\"", "ü€😀", "five", "six"};
    const QStringList fields = typed.mid(0, category.columnCount());
    typeRecord(*dialog, fields);
    QTest::mouseClick(saveButton(*dialog), Qt::LeftButton);

    QVERIFY(main.openRecordDialog() == nullptr);
    QVERIFY(main.isEnabled());
    const StoredCopy stored(running->folder);
    // Reads the new record key by key. Together with the count below, this shows that the values
    // stand under the expected names and that the record is counted.
    for (int column = 0; column < keys.size(); ++column)
        QCOMPARE(stored.value(category, keys[column].toStdString()), fields[column]);
    QCOMPARE(stored.value(category, "Number"), QString::number(count + 1));
    QVERIFY(running->folder.decipheredStore() == running->folder.read("Tessarind.tmp"));
    // The grid shows the record in place, without a new fill.
    QCOMPARE(grid.rows(), count + 2);
    QCOMPARE(gridRows(grid).last(), fields);
    QCOMPARE(grid.currentRow(), count + 1);
    QCOMPARE(grid.currentColumn(), category.columnCount() - 1);
    QVERIFY(menuAction(main, "DeleteEntry")->isEnabled());
    QCOMPARE(menuAction(main, "ChangeEnt")->isEnabled(), changeEnabled);
    QCOMPARE(menuAction(main, "LaunchSite")->isEnabled(), launchEnabled);
}

void TestRecordDialogs::addWithEveryBoxEmpty_data() {
    addCategoryColumn();
    QTest::addColumn<QStringList>("stored");
    // The address box of a web add starts with the scheme, and nothing is typed or cleared in this
    // test, so that text is what gets stored. The other boxes start empty.
    QTest::newRow("web") << 0 << QStringList{"", "http://", "", "", ""};
    QTest::newRow("email") << 1 << QStringList{"", "", "", "", "", ""};
    QTest::newRow("misc") << 2 << QStringList{"", "", "", "", "", ""};
}

void TestRecordDialogs::addWithEveryBoxEmpty() {
    QFETCH(int, tab);
    QFETCH(QStringList, stored);
    auto running = openOn(tab, only(tab, 2));
    QVERIFY(running);
    Main& main = *running->main;
    QVERIFY(trigger(main, "cmdNewEntry"));
    auto* dialog = openDialog<RecordDialog>(main);
    QVERIFY(dialog);
    // Return in the first box saves the dialog without a click on the button. An add needs no edit
    // first, unlike a change.
    QTest::keyClick(boxesOf(*dialog).fields.first(), Qt::Key_Return);

    QVERIFY(main.openRecordDialog() == nullptr);
    const CategoryDescription& category = categoryAt(tab);
    QCOMPARE(StoredCopy(running->folder).records(category),
             sampleRecords(category, {1, 2}) + Rows{stored});
    // Looks in the raw text of the working copy, because an empty field must still have its line.
    // For the web category the line is NC3= with nothing after it.
    QVERIFY(running->folder.read("Tessarind.tmp")
                .find(tessarind::records::recordKey(category.fields.back().prefix, 3) + "=\n") !=
            std::string::npos);
}

void TestRecordDialogs::passwordMismatchWritesNothing_data() {
    addCategoryColumn();
    QTest::addColumn<bool>("adding");
    // Rows may only name categories whose dialog has a confirmation box, since the test writes to
    // that box without checking for null.
    QTest::newRow("web add") << 0 << true;
    QTest::newRow("web change") << 0 << false;
    QTest::newRow("email add") << 1 << true;
    QTest::newRow("email change") << 1 << false;
}

void TestRecordDialogs::passwordMismatchWritesNothing() {
    QFETCH(int, tab);
    QFETCH(bool, adding);
    auto running = openOn(tab, only(tab, 3));
    QVERIFY(running);
    Main& main = *running->main;
    // Both files are compared as they lie on disk, the store without deciphering it, so any
    // writing that altered a byte would show.
    const std::string store = running->folder.read("Tessarind.ini");
    const std::string workingCopy = running->folder.read("Tessarind.tmp");
    QVERIFY(trigger(main, adding ? "cmdNewEntry" : "ChangeEnt"));
    auto* dialog = openDialog<RecordDialog>(main);
    QVERIFY(dialog);
    const CategoryDescription& category = categoryAt(tab);
    QStringList fields = sampleRecord(category, 7);
    // The two passwords differ only in the case of one letter, so the comparison in the dialog has
    // to tell case apart. typeRecord puts "Secret" into both boxes and the confirmation is then
    // overwritten with "secret".
    fields[passwordColumn(category)] = QStringLiteral("Secret");
    typeRecord(*dialog, fields);
    const Boxes boxes = boxesOf(*dialog);
    boxes.confirm->setText(QStringLiteral("secret"));
    QTest::mouseClick(saveButton(*dialog), Qt::LeftButton);

    QCOMPARE(child<QStatusBar>(dialog, "StatusBar")->currentMessage(),
             QStringLiteral("The passwords do not match"));
    // The dialog stays open with the typed text, so the user can correct the password without
    // entering the record again. The main window must stay disabled for as long as the dialog is
    // there.
    QCOMPARE(main.openRecordDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!main.isEnabled());
    QCOMPARE(boxes.fields[0]->text(), fields[0]);
    QVERIFY(running->folder.read("Tessarind.ini") == store);
    QVERIFY(running->folder.read("Tessarind.tmp") == workingCopy);
    QCOMPARE(gridRows(main.grid(category)), sampleRecords(category, {1, 2, 3}));
}

void TestRecordDialogs::webAddPutsTheCursorAfterTheScheme() {
    auto running = openOn(0, {1, 1, 1});
    QVERIFY(running);
    Main& main = *running->main;
    // The second round shows that a new dialog starts from the scheme again, whatever was typed
    // into the one before and cancelled.
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(trigger(main, "cmdNewEntry"));
        auto* dialog = openDialog<RecordDialog>(main);
        QVERIFY(dialog);
        // focusWidget() only reports a widget of the active window, so the dialog has to be active
        // before focus is compared.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* name = child<QLineEdit>(dialog, "SName");
        auto* url = child<QLineEdit>(dialog, "SURL");
        QCOMPARE(url->text(), QStringLiteral("http://"));
        QTRY_COMPARE(QApplication::focusWidget(), name);
        // Tab would select everything; the cursor goes after the scheme instead.
        QTest::keyClick(name, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), url);
        QCOMPARE(url->cursorPosition(), 7);
        QVERIFY(!url->hasSelectedText());
        QTest::keyClicks(url, QStringLiteral("www.example.org"));
        QCOMPARE(url->text(), QStringLiteral("http://www.example.org"));
        // Every focus, by a click too; a shorter text puts the cursor at its end.
        name->setFocus();
        url->setText(QStringLiteral("ab"));
        QTest::mouseClick(url, Qt::LeftButton, {}, QPoint(2, url->height() / 2));
        QCOMPARE(QApplication::focusWidget(), url);
        QCOMPARE(url->cursorPosition(), 2);
        QTest::mouseClick(child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
        QVERIFY(main.openRecordDialog() == nullptr);
    }
}

void TestRecordDialogs::changeLoadsAndSavesTheCurrentRecord_data() {
    addCategoryColumn();
    addRowPerCategory();
}

void TestRecordDialogs::changeLoadsAndSavesTheCurrentRecord() {
    QFETCH(int, tab);
    auto running = openOn(tab, only(tab, 5));
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = main.grid(category);
    // Column 0 is chosen on purpose: the later check that the last column is current shows that
    // the command itself moved there while it kept the row.
    grid.setCurrentCell(3, 0);
    QVERIFY(trigger(main, "ChangeEnt"));
    auto* dialog = openDialog<RecordDialog>(main);
    QVERIFY(dialog);

    // The record's texts from the grid, the password in both boxes, masked.
    const Boxes boxes = boxesOf(*dialog);
    QStringList shown;
    for (QLineEdit* box : boxes.fields)
        shown.append(box->text());
    QCOMPARE(shown, sampleRecord(category, 3));
    const int password = passwordColumn(category);
    // Skipped for a category without a password, where the column is -1 and there is no
    // confirmation box to read.
    if (password >= 0) {
        QCOMPARE(boxes.fields[password]->echoMode(), QLineEdit::Password);
        QCOMPARE(boxes.confirm->text(), sampleText(category, 3, password));
    }
    QCOMPARE(grid.currentRow(), 3);
    QCOMPARE(grid.currentColumn(), category.columnCount() - 1);
    // Change waits for an edit, and stays available once the edit is undone.
    QPushButton* change = saveButton(*dialog);
    QVERIFY(!change->isEnabled());
    // The letter and the Backspace leave the text as it was. The button is therefore enabled by
    // the fact of an edit, not by a comparison with the stored value. The expected record further
    // down still has the original text in this field.
    QTest::keyClick(boxes.fields[1], Qt::Key_X);
    QVERIFY(change->isEnabled());
    QTest::keyClick(boxes.fields[1], Qt::Key_Backspace);
    QVERIFY(change->isEnabled());

    // The last field is changed; every key of record 3 is written, the count is not.
    boxes.fields.last()->setText(QStringLiteral("changed"));
    QTest::mouseClick(change, Qt::LeftButton);
    QVERIFY(main.openRecordDialog() == nullptr);
    QStringList changed = sampleRecord(category, 3);
    changed.last() = QStringLiteral("changed");
    Rows expected = sampleRecords(category, {1, 2, 3, 4, 5});
    // The list counts from 0, so record 3 is at index 2. The other four records are expected as
    // they were.
    expected[2] = changed;
    const StoredCopy stored(running->folder);
    QCOMPARE(stored.records(category), expected);
    QCOMPARE(stored.value(category, "Number"), QStringLiteral("5"));
    QCOMPARE(gridRows(grid), expected);
    QVERIFY(running->folder.decipheredStore() == running->folder.read("Tessarind.tmp"));
}

void TestRecordDialogs::cancelAndNoCommitNothing_data() {
    addCategoryColumn();
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("leave");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromUtf8(categoryAt(tab).section);
        QTest::newRow(qPrintable(name + " add")) << tab << "cmdNewEntry"
                                                 << "cmdCancel";
        QTest::newRow(qPrintable(name + " change")) << tab << "ChangeEnt"
                                                    << "cmdCancel";
        QTest::newRow(qPrintable(name + " delete")) << tab << "DeleteEntry"
                                                    << "CmdNo";
    }
}

// Typing a full record before leaving makes sure there was something that could have been saved.
// The delete dialog has nothing to type into, so there the cast gives null.
void TestRecordDialogs::cancelAndNoCommitNothing() {
    QFETCH(int, tab);
    QFETCH(QString, command);
    QFETCH(QString, leave);
    auto running = openOn(tab, only(tab, 2));
    QVERIFY(running);
    Main& main = *running->main;
    const auto storeFile = running->folder.file("Tessarind.ini");
    // The time of the last write is compared, not only the content, because a store committed
    // again with the same records would hold the same data and yet have been written.
    const auto modified = std::filesystem::last_write_time(storeFile);
    const std::string workingCopy = running->folder.read("Tessarind.tmp");
    QVERIFY(trigger(main, command.toLatin1().constData()));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog);
    if (auto* record = qobject_cast<RecordDialog*>(dialog))
        typeRecord(*record, sampleRecord(categoryAt(tab), 9));
    QTest::mouseClick(child<QPushButton>(dialog, leave.toLatin1().constData()), Qt::LeftButton);

    QVERIFY(main.openRecordDialog() == nullptr);
    QVERIFY(main.isEnabled());
    // Repeats the check for a while, because a closed dialog may remain a child of the window
    // until the event loop has deleted it.
    QTRY_VERIFY(main.findChildren<QDialog*>().isEmpty());
    QVERIFY(std::filesystem::last_write_time(storeFile) == modified);
    QVERIFY(running->folder.read("Tessarind.tmp") == workingCopy);
    QCOMPARE(gridRows(main.grid(categoryAt(tab))), sampleRecords(categoryAt(tab), {1, 2}));
}

void TestRecordDialogs::failedCommitChangesNothing_data() {
    addCategoryColumn();
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("save");
    // The encryptor either cannot start, or replaces the store and fails after all.
    QTest::addColumn<bool>("replacesFirst");
    for (int tab = 0; tab < 3; ++tab) {
        const CategoryDescription& category = categoryAt(tab);
        const QString name = fromUtf8(category.section);
        // Both ways of failing are needed. When the encryptor does not start, the old store was
        // never touched; when it fails after replacing, the old content has to be brought back.
        for (const bool replacesFirst : {false, true}) {
            const QString how = replacesFirst ? QStringLiteral(", replaced then failed")
                                              : QStringLiteral(", not started");
            QTest::newRow(qPrintable(name + " add" + how)) << tab << "cmdNewEntry"
                                                           << "cmdAdd" << replacesFirst;
            QTest::newRow(qPrintable(name + " change" + how))
                << tab << "ChangeEnt" << fromUtf8(category.dialogs.changeButton) << replacesFirst;
            QTest::newRow(qPrintable(name + " delete of the first" + how))
                << tab << "DeleteEntry"
                << "cmdYes" << replacesFirst;
        }
    }
}

void TestRecordDialogs::failedCommitChangesNothing() {
    QFETCH(int, tab);
    QFETCH(QString, command);
    QFETCH(QString, save);
    QFETCH(bool, replacesFirst);
    auto running = openOn(tab, only(tab, 3));
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = main.grid(category);
    grid.setCurrentCell(1, 0);
    const std::string before = running->folder.decipheredStore();
    // A starting condition for the checks below: store and working copy hold the same text, so one
    // saved string can be compared with both after the failure.
    QVERIFY(before == running->folder.read("Tessarind.tmp"));

    QVERIFY(trigger(main, command.toLatin1().constData()));
    QDialog* dialog = main.openRecordDialog();
    QVERIFY(dialog);
    if (auto* record = qobject_cast<RecordDialog*>(dialog))
        typeRecord(*record, sampleRecord(category, 8));
    // The failure is set up only now, with the dialog already open, so that it meets the save and
    // not the command that opened the dialog.
    const auto encryptor = running->folder.file("Varnox.exe");
    if (replacesFirst)
        running->folder.failCommitsAfterReplacing(true);
    else
        std::filesystem::rename(encryptor, running->folder.file("Varnox.away"));
    QTest::mouseClick(child<QPushButton>(dialog, save.toLatin1().constData()), Qt::LeftButton);

    // Told, nothing changed anywhere, the dialog still open with what was typed.
    QCOMPARE(running->messages->texts(),
             QStringList{QStringLiteral("The change could not be saved.")});
    QCOMPARE(main.openRecordDialog(), dialog);
    QVERIFY(!main.isEnabled());
    if (auto* record = qobject_cast<RecordDialog*>(dialog))
        QCOMPARE(boxesOf(*record).fields.first()->text(), sampleText(category, 8, 0));
    // The grid must not run ahead of the store: a failed add has no new row, a failed change shows
    // the old texts and a failed delete has moved nothing. Four rows are the header and the three
    // records.
    QCOMPARE(gridRows(grid), sampleRecords(category, {1, 2, 3}));
    QCOMPARE(grid.rows(), 4);
    QVERIFY(running->folder.read("Tessarind.tmp") == before);
    QVERIFY(running->folder.decipheredStore() == before);

    // The encryptor sound again and the program ended: still nothing of the failed save.
    if (replacesFirst)
        running->folder.failCommitsAfterReplacing(false);
    else
        std::filesystem::rename(running->folder.file("Varnox.away"), encryptor);
    // Ending the program is the last moment at which a leftover of the failed save could still
    // reach the store. The working copy must be gone afterwards and the store must read as it did
    // before the command.
    main.Form_Unload();
    QVERIFY(!std::filesystem::exists(running->folder.file("Tessarind.tmp")));
    QVERIFY(running->folder.decipheredStore() == before);
}

void TestRecordDialogs::deleteKeepsEveryOtherRecord_data() {
    addCategoryColumn();
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("kept");
    for (int tab = 0; tab < 3; ++tab) {
        const QString name = fromUtf8(categoryAt(tab).section);
        // Last, first and middle take different paths through the records: no record has to move,
        // all the remaining ones move up, or only those after the gap do.
        QTest::newRow(qPrintable(name + ", last of four")) << tab << 4 << 4 << QList<int>{1, 2, 3};
        QTest::newRow(qPrintable(name + ", first of five"))
            << tab << 5 << 1 << QList<int>{2, 3, 4, 5};
        QTest::newRow(qPrintable(name + ", middle of five"))
            << tab << 5 << 3 << QList<int>{1, 2, 4, 5};
    }
}

void TestRecordDialogs::deleteKeepsEveryOtherRecord() {
    QFETCH(int, tab);
    QFETCH(int, count);
    QFETCH(int, deleted);
    QFETCH(QList<int>, kept);
    auto running = openOn(tab, only(tab, count));
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& category = categoryAt(tab);
    RecordGrid& grid = main.grid(category);
    grid.setCurrentCell(deleted, 0);
    QVERIFY(trigger(main, "DeleteEntry"));
    auto* dialog = openDialog<ConfirmDelete>(main);
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Return); // Yes is the default button

    QVERIFY(main.openRecordDialog() == nullptr);
    const StoredCopy stored(running->folder);
    // Later records move down by one number. After the delete of the first of five, SN1 holds "SN
    // 2" and SN4 holds "SN 5", and Number is 4.
    QCOMPARE(stored.records(category), sampleRecords(category, kept));
    QCOMPARE(stored.value(category, "Number"), QString::number(count - 1));
    // The last record's keys stay, emptied.
    for (const auto& field : category.fields)
        QCOMPARE(stored.value(category, tessarind::records::recordKey(field.prefix, count)),
                 QString());
    QVERIFY(running->folder.decipheredStore() == running->folder.read("Tessarind.tmp"));
    // The grid keeps its rows: the later records moved up, the last row empty.
    QCOMPARE(gridRows(grid), sampleRecords(category, kept) + Rows{emptyRecord(category)});
    QCOMPARE(grid.currentRow(), deleted);
    // Delete enables or disables no menu item.
    QVERIFY(menuAction(main, "ChangeEnt")->isEnabled());
    QVERIFY(menuAction(main, "DeleteEntry")->isEnabled());
    // The next fill shows the same records.
    clickTab(main, tab);
    QCOMPARE(gridRows(grid), sampleRecords(category, kept));
}

void TestRecordDialogs::addAfterDeletingTheLastReusesItsKeys() {
    auto running = openOn(0, {4, 1, 1});
    QVERIFY(running);
    Main& main = *running->main;
    const CategoryDescription& web = categoryAt(0);
    RecordGrid& grid = main.grid(web);
    // The delete below acts on the current row, and no row is chosen in this test, so it is
    // checked that the fill left the last record current.
    QCOMPARE(grid.currentRow(), 4);
    QVERIFY(trigger(main, "DeleteEntry"));
    QTest::mouseClick(child<QPushButton>(main.openRecordDialog(), "cmdYes"), Qt::LeftButton);
    QVERIFY(trigger(main, "cmdNewEntry"));
    auto* dialog = openDialog<RecordDialog>(main);
    QVERIFY(dialog);
    QCOMPARE(dialog->ValofN, QStringLiteral("3"));
    typeRecord(*dialog, sampleRecord(web, 9));
    QTest::mouseClick(saveButton(*dialog), Qt::LeftButton);

    const Rows expected = sampleRecords(web, {1, 2, 3, 9});
    QCOMPARE(StoredCopy(running->folder).records(web), expected);
    // The row emptied by the delete takes the new record. A row added at the end would make 6
    // here, with an empty one in the middle.
    QCOMPARE(grid.rows(), 5);
    QCOMPARE(gridRows(grid), expected);
    // Record 4's keys were overwritten, not added again.
    const std::string workingCopy = running->folder.read("Tessarind.tmp");
    // The first and the last occurrence are the same when the key stands there once. That it
    // stands there at all follows from the four records compared above. The line break in front
    // ties the search to the start of a line.
    QCOMPARE(workingCopy.find("\nSN4="), workingCopy.rfind("\nSN4="));
}

void TestRecordDialogs::launchSiteOpensTheStoredAddress_data() {
    QTest::addColumn<QString>("address");
    // Each address must arrive as it was stored: without a scheme being added, blanks or quotes
    // being changed, or characters with a meaning to a shell being acted on.
    QTest::newRow("plain") << "www.example.org";
    QTest::newRow("blanks and quotes") << "http://example.org/a b \"c\" 'd'";
    QTest::newRow("shell characters") << "example.org/?a=1&b=2;echo $(id) `id` | x > y";
    QTest::newRow("an option") << "--help";
}

void TestRecordDialogs::launchSiteOpensTheStoredAddress() {
    QFETCH(QString, address);
    std::string store = storeWith({3, 1, 1});
    const std::string stored = "SA2=" + sampleText(categoryAt(0), 2, 1).toStdString();
    // The address is put into the text of the store before the login, in place of the sample
    // "SA2=SA 2". It thus reaches the command through the fill of the grid and not through a
    // dialog.
    store.replace(store.find(stored), stored.size(), "SA2=" + address.toStdString());
    auto running = loggedInMain(store);
    QVERIFY(running);
    Main& main = *running->main;
    RecordGrid& grid = main.grid(categoryAt(0));
    // Starts from column 4, so that column 1 being current afterwards shows that the command went
    // to the address column of the same row.
    grid.setCurrentCell(2, 4);

    QVERIFY(trigger(main, "LaunchSite"));
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentColumn(), 1);
    QCOMPARE(running->shell->requests.size(), std::size_t{1});
    const auto& request = running->shell->requests.front();
    // The shell of the test window records its requests instead of opening anything, so the whole
    // call can be compared. The stored text is the file of the request, unaltered, and is not
    // split into a file and parameters.
    QCOMPARE(QString::fromStdString(request.file), address);
    QCOMPARE(QString::fromStdString(request.operation), QStringLiteral("open"));
    QCOMPARE(QString::fromStdString(request.parameters), QStringLiteral("1"));
    QCOMPARE(QString::fromStdString(request.directory), QStringLiteral("1"));
    QCOMPARE(request.showCommand, 1);
    QVERIFY(request.ownerWindow != 0);
}

void TestRecordDialogs::longAndCodePageValuesSurviveADeleteAndAChange_data() {
    addCategoryColumn();
    QTest::addColumn<bool>("deleteFirst"); // else the first field of record 2 is changed
    for (int tab : {0, 2}) {
        const QString name = fromUtf8(categoryAt(tab).section);
        QTest::newRow(qPrintable(name + ", delete of record 1")) << tab << true;
        QTest::newRow(qPrintable(name + ", change of another field")) << tab << false;
    }
}

// Record 2 holds values longer than a box shows: 300 characters of ASCII, of two-byte UTF-8
// and of Windows-1252 text. What the user did not change keeps every byte.
void TestRecordDialogs::longAndCodePageValuesSurviveADeleteAndAChange() {
    QFETCH(int, tab);
    QFETCH(bool, deleteFirst);
    const CategoryDescription& category = categoryAt(tab);
    QList<QByteArray> values;
    // Each column gets its own letter, 300 times: "aaa…" for column 0, "bbb…" for column 1. A
    // value that moves to another column can then be recognised.
    for (int column = 0; column < category.columnCount(); ++column)
        values.append(QByteArray(300, static_cast<char>('a' + column)));
    // The pair of bytes is one letter, U+00E4, in UTF-8, so this value has 300 characters in 600
    // bytes. Cutting it by bytes and cutting it by characters give different results.
    values[1] = QByteArray("\xC3\xA4").repeated(300);
    // Six bytes and 294 more make 300. The bytes FC and E9 do not form valid UTF-8 here, so the
    // text can only be read as letters of the code page, one byte for each.
    values[2] = "J\xFCrgen" + QByteArray(294, '\xE9');
    std::string store = storeWith(only(tab, 1));
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
    const std::string header = std::string("[").append(category.section).append("]\n");
    const std::string count = header + "Number=1\n";
    std::string record2;
    for (int column = 0; column < category.columnCount(); ++column) {
        record2 += tessarind::records::recordKey(
                       category.fields[static_cast<std::size_t>(column)].prefix, 2) +
                   "=" + values[column].toStdString() + "\n";
    }
    // The search includes the section header, because all three sections contain the line Number=1
    // and only the one under test may be changed. The keys of record 2 end up in front of those of
    // record 1.
    store.replace(store.find(count), count.size(), header + "Number=2\n" + record2);
    auto running = loggedInMain(store);
    QVERIFY(running);
    Main& main = *running->main;
    clickTab(main, tab);
    RecordGrid& grid = main.grid(category);
    // The grid shows the first 255 characters, the code page value as its letters.
    QCOMPARE(grid.cellText(2, 1), QString(255, QChar(0xE4)));
    // "Jürgen" has 6 letters and 249 follow, 255 in all. The decoding therefore took place, and
    // the limit counts characters, not bytes.
    QCOMPARE(grid.cellText(2, 2), QStringLiteral("Jürgen") + QString(249, QChar(0xE9)));

    const QString changed = QStringLiteral("changed ü");
    if (deleteFirst) {
        grid.setCurrentCell(1, 0);
        QVERIFY(trigger(main, "DeleteEntry"));
        QTest::mouseClick(child<QPushButton>(main.openRecordDialog(), "cmdYes"), Qt::LeftButton);
    } else {
        grid.setCurrentCell(2, 0);
        QVERIFY(trigger(main, "ChangeEnt"));
        auto* dialog = openDialog<RecordDialog>(main);
        QVERIFY(dialog);
        const Boxes boxes = boxesOf(*dialog);
        // The box holds only the shortened text. A save that wrote back what the boxes show would
        // cut the stored value from 300 characters to 255, which is what the comparison at the end
        // would catch.
        QCOMPARE(boxes.fields[1]->text(), QString(255, QChar(0xE4)));
        boxes.fields[0]->setText(changed);
        QTest::mouseClick(saveButton(*dialog), Qt::LeftButton);
    }
    QVERIFY(main.openRecordDialog() == nullptr);

    // After the delete of record 1, the long values have moved to the keys numbered 1. After a
    // change they are still under 2.
    const int record = deleteFirst ? 1 : 2;
    const StoredCopy stored(running->folder);
    QCOMPARE(stored.value(category, "Number"), QString::number(deleteFirst ? 1 : 2));
    for (int column = 0; column < category.columnCount(); ++column) {
        const std::string key = tessarind::records::recordKey(
            category.fields[static_cast<std::size_t>(column)].prefix, record);
        // Only the first field of the change case has a new value, and it is expected in UTF-8.
        // All other columns must match the original bytes, the code page text included, with no
        // conversion on the way.
        const QByteArray expected = !deleteFirst && column == 0 ? changed.toUtf8() : values[column];
        // The message names the key, since the values are too long and too much alike to tell from
        // a failure which column it was.
        QVERIFY2(stored.bytes(category, key) == expected, key.c_str());
    }
    QVERIFY(running->folder.decipheredStore() == running->folder.read("Tessarind.tmp"));
}

void TestRecordDialogs::newRefusesAtTheRecordLimit_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");
    // With 999,999 stored, the new record is the millionth and still allowed. With 1,000,000
    // stored there is no room for another.
    QTest::newRow("one below the limit") << 999'999 << true;
    QTest::newRow("at the limit") << 1'000'000 << false;
}

// The count alone decides, so the store need not hold the records: the commands work over a
// session and a grid of their own, without the main window's fill.
void TestRecordDialogs::newRefusesAtTheRecordLimit() {
    QFETCH(int, count);
    QFETCH(bool, opens);
    const std::string general = "[General]\nUName=Ann\nPWord=pw\n";
    tessarind::testing::OpenStore open(general + "[Misc]\nNumber=" + std::to_string(count) + "\n");
    QVERIFY(open.isOpen());
    const CategoryDescription& misc = categoryAt(2);
    // The order of these objects matters. The commands use the session, the messages, the window
    // and the grid, so they are declared last and destroyed first. The grid is a child of the
    // window and is declared after it, so it has left its parent before the window is destroyed.
    QWidget window;
    RecordGrid grid(misc.columnCount(), &window);
    // The last argument tells the commands which grid belongs to a category. There is only one
    // here, so the category is ignored.
    tessarind::recorddialogs::RecordCommands commands(
        open.session(), open.messages(), window,
        [&grid](const CategoryDescription&) -> RecordGrid& { return grid; });
    const std::string before = open.workingCopy();

    commands.newEntry(misc);
    QCOMPARE(commands.openDialog() != nullptr, opens);
    QCOMPARE(window.isEnabled(), !opens);
    // An add within the limit hands over the full count, "999999", and gives no message. The rest
    // of the test is about the refusal and does not apply.
    if (opens) {
        QCOMPARE(qobject_cast<RecordDialog*>(commands.openDialog())->ValofN,
                 QString::number(count));
        QVERIFY(open.messages().texts().isEmpty());
        return;
    }
    QCOMPARE(open.messages().texts(),
             QStringList{QStringLiteral("A category holds at most a million records. Nothing "
                                        "was added.")});
    // A refusal comes before anything is written, so the working copy and the store must both
    // still equal the text read at the start.
    QVERIFY(open.workingCopy() == before);
    QVERIFY(open.storeContent() == before);
}

// Supplies main() with the application object that the widgets need and runs the class. The
// include after it is required because the class with Q_OBJECT is defined in a source file and not
// in a header, so its generated code has to be compiled in here.
QTEST_MAIN(TestRecordDialogs)
#include "tst_recorddialogs.moc"
