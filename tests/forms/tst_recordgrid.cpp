// The category grid on its own: the model behind it, the current cell, the mask over
// passwords, and the keys and clicks it answers to.
#include "forms/RecordGrid.h"
#include "forms/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <vector>

using tessarind::forms::RecordGrid;
using tessarind::forms::RecordTableModel;

namespace {

// Puts a RecordGrid and its model through fills, row count changes, clicks and keys, and compares
// the current cell, the displayed text and the stored text afterwards. Grid rows count from 1,
// since row 0 is the header, while model rows count from 0, so the helpers subtract one before
// they ask the model. Each test builds its own grid or model, so the tests can run in any order.
constexpr int kColumns = 5;
constexpr int kPasswordColumn = 3;

// `records` rows whose cells read "r<row>c<column>".
std::vector<std::string> cellsFor(int records) {
    std::vector<std::string> cells;
    for (int row = 1; row <= records; ++row) {
        // Row by row, the order replaceRecords is given: a cell sits at (row - 1) * kColumns +
        // column, so r2c1 is at index 6. No records give an empty vector.
        for (int column = 0; column < kColumns; ++column)
            cells.push_back(QStringLiteral("r%1c%2").arg(row).arg(column).toStdString());
    }
    return cells;
}

QPoint cellCenter(const RecordGrid& grid, int row, int column) {
    // The point is in viewport coordinates, so clicks that use it go to grid.viewport() and not to
    // the grid itself.
    return grid.visualRect(grid.model()->index(row - 1, column)).center();
}

QString shown(const RecordGrid& grid, int row, int column) {
    // The text the view would paint, which for a password can differ from the stored text that
    // cellText() gives.
    return grid.model()->index(row - 1, column).data(Qt::DisplayRole).toString();
}

} // namespace

class TestRecordGrid : public QObject {
    Q_OBJECT
private slots:
    void modelKeepsItsContract();
    void fillLeavesTheLastCellCurrent_data();
    void fillLeavesTheLastCellCurrent();
    void rowCountChangesKeepTheCurrentCellInside();
    void mouseAndKeysNeverMakeTheHeaderCurrent();
    void doubleClickAnywhereIsReported();
    void passwordsAreMaskedUntilShown_data();
    void passwordsAreMaskedUntilShown();
    void gridNeverCopiesToTheClipboard();
};

void TestRecordGrid::modelKeepsItsContract() {
    RecordTableModel model(kColumns);
    // Attached before the first change: it listens to the model's signals and fails the test when
    // one breaks the item model rules. The calls below need no checks of their own for that.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPasswordColumn(kPasswordColumn);
    model.replaceRecords(3, cellsFor(3));
    model.setRecordCount(5);
    model.setText(4, 0, QStringLiteral("added"));
    model.setRecordCount(2);
    model.setAlignment(1, Qt::AlignLeft | Qt::AlignTop);
    model.setPasswordsShown(true);
    model.setHeader(0, QStringLiteral("Name"));
    // Emptied and then grown to one row, the model must show a blank cell and not the r1c0 of the
    // first fill, while the header text set above stays.
    model.replaceRecords(0, std::vector<std::string>{});
    model.setRecordCount(1);

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0); // a table: no children
    QCOMPARE(model.text(0, 0), QString());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

void TestRecordGrid::fillLeavesTheLastCellCurrent_data() {
    QTest::addColumn<int>("records");
    QTest::newRow("no records: the header row") << 0;
    QTest::newRow("one record") << 1;
    QTest::newRow("four records") << 4;
}

void TestRecordGrid::fillLeavesTheLastCellCurrent() {
    QFETCH(int, records);
    RecordGrid grid(kColumns);
    // A longer fill with the current cell elsewhere comes first, so the second fill has to move
    // the current cell and drop old rows. With four records the grid has 5 rows, cell (4, 4) is
    // current and r5c0 is gone.
    grid.replaceRecords(7, cellsFor(7));
    grid.setCurrentCell(2, 1);

    grid.replaceRecords(records, cellsFor(records));
    QCOMPARE(grid.rows(), records + 1);
    QCOMPARE(grid.currentRow(), records);
    QCOMPARE(grid.currentColumn(), kColumns - 1);
    // The view shows the same cell as current; row 0 is no model row at all.
    const QModelIndex current = grid.currentIndex();
    QCOMPARE(current.isValid(), records > 0);
    if (records > 0) {
        QCOMPARE(current.row(), records - 1);
        QCOMPARE(grid.cellText(records, kColumns - 1), QStringLiteral("r%1c4").arg(records));
    }
    // Nothing of the earlier, longer fill survives.
    QCOMPARE(grid.cellText(records + 1, 0), QString());
}

void TestRecordGrid::rowCountChangesKeepTheCurrentCellInside() {
    RecordGrid grid(kColumns);
    grid.replaceRecords(5, cellsFor(5));
    grid.setCurrentCell(2, 1);

    // The count includes the header, so 4 rows are three records.
    grid.setRows(4); // row 2 still exists
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentColumn(), 1);
    QCOMPARE(grid.cellText(3, 2), QStringLiteral("r3c2"));

    // One record is left, so the current row drops from 2 to 1, the last one there is, and the
    // column stays.
    grid.setRows(2);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentColumn(), 1);
    QCOMPARE(grid.currentIndex(), grid.model()->index(0, 1));

    grid.setRows(0); // the header row always stays
    QCOMPARE(grid.rows(), 1);
    QCOMPARE(grid.currentRow(), 0);
    QVERIFY(!grid.currentIndex().isValid());

    grid.setRows(3);
    QCOMPARE(grid.cellText(2, 0), QString()); // new rows start empty
    grid.setCellText(2, 0, QStringLiteral("new"));
    QCOMPARE(grid.cellText(2, 0), QStringLiteral("new"));
    // Row 0 is written and read like other rows, but its text lives in the model's horizontal
    // header.
    grid.setCellText(0, 0, QStringLiteral("Name"));
    QCOMPARE(grid.cellText(0, 0), QStringLiteral("Name"));
    QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

void TestRecordGrid::mouseAndKeysNeverMakeTheHeaderCurrent() {
    RecordGrid grid(kColumns);
    grid.resize(600, 300);
    grid.replaceRecords(3, cellsFor(3));
    grid.show();
    // Click positions come from the laid-out view, so the window has to be up first.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicked(&grid, &RecordGrid::cellClicked);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 1));
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentColumn(), 1);
    QCOMPARE(clicked.count(), 1);
    // The signal carries the grid's row number, 2, and not the model's, which is 1.
    QCOMPARE(clicked.first(), (QList<QVariant>{2, 1}));

    QHeaderView* header = grid.horizontalHeader();
    // Column 3 is not the current one, so a header click that moved the current cell would show in
    // the column too.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    QCOMPARE(grid.currentRow(), 2);
    QCOMPARE(grid.currentColumn(), 1);

    grid.setFocus();
    // The first Up goes from row 2 to row 1; the other keys then push against the top, where the
    // header must not become current.
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid.currentRow(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.currentRow(), 2);
}

void TestRecordGrid::doubleClickAnywhereIsReported() {
    RecordGrid grid(kColumns);
    grid.resize(600, 300);
    grid.replaceRecords(2, cellsFor(2));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy doubleClicked(&grid, &RecordGrid::gridDoubleClicked);

    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 2));
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(grid.currentRow(), 1);
    // Below the last row and on the header row: still reported, current cell unchanged.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {},
                       QPoint(10, grid.viewport()->height() - 5));
    // The header is a widget with its own viewport, so a double click there does not arrive
    // through the grid's viewport.
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                       QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // One each for the cell, the empty space below the two rows and the header.
    QCOMPARE(doubleClicked.count(), 3);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentColumn(), 2);
}

void TestRecordGrid::passwordsAreMaskedUntilShown_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("one character") << QStringLiteral("x");
    QTest::newRow("ordinary") << QStringLiteral("s3cret!");
    QTest::newRow("long") << QString(200, QLatin1Char('p'));
    QTest::newRow("empty") << QString();
}

void TestRecordGrid::passwordsAreMaskedUntilShown() {
    QFETCH(QString, password);
    RecordGrid grid(kColumns);
    grid.table().setPasswordColumn(kPasswordColumn);
    std::vector<std::string> cells = cellsFor(1);
    // With a single record the column number is also the index into the cells.
    cells[kPasswordColumn] = password.toStdString();
    grid.replaceRecords(1, cells);

    // The same mask for every password, so its length does not show; nothing for none.
    const QString masked = password.isEmpty() ? QString() : RecordTableModel::passwordMask();
    // Compared with QVERIFY, so that a failure never prints a password.
    QVERIFY(shown(grid, 1, kPasswordColumn) == masked);
    // Ties in with the one-character row: a mask holding an x would contain that whole password.
    QVERIFY(!RecordTableModel::passwordMask().contains(QLatin1Char('x')));
    // Masking touches only what is displayed; the stored text stays readable through cellText().
    QVERIFY(grid.cellText(1, kPasswordColumn) == password);
    QCOMPARE(shown(grid, 1, 0), QStringLiteral("r1c0")); // other columns as stored

    // Created after the fill, so it counts only the signal from showing the passwords.
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    grid.table().setPasswordsShown(true);
    QVERIFY(shown(grid, 1, kPasswordColumn) == password);
    QCOMPARE(changed.count(), 1); // the view repaints the column
    grid.table().setPasswordsShown(false);
    QVERIFY(shown(grid, 1, kPasswordColumn) == masked);

    // A cell written later is masked alike.
    grid.setRows(3);
    grid.setCellText(2, kPasswordColumn, QStringLiteral("later"));
    QVERIFY(shown(grid, 2, kPasswordColumn) == RecordTableModel::passwordMask());
    QVERIFY(shown(grid, 3, kPasswordColumn).isEmpty());
}

void TestRecordGrid::gridNeverCopiesToTheClipboard() {
    QClipboard* clipboard = QApplication::clipboard();
    // A known text goes in first, so that a copy would be seen to replace it. Where it cannot be
    // read back, the check at the end would prove nothing, hence the skip.
    clipboard->setText(QStringLiteral("untouched"));
    if (clipboard->text() != QLatin1String("untouched"))
        QSKIP("this platform has no clipboard");

    RecordGrid grid(kColumns);
    grid.table().setPasswordColumn(kPasswordColumn);
    // Passwords shown and the password cell current: the state in which a copy would carry the
    // real text.
    grid.table().setPasswordsShown(true);
    grid.replaceRecords(1, cellsFor(1));
    grid.setCurrentCell(1, kPasswordColumn);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();

    // Qt's item views copy the current cell's displayed text on the platform's copy shortcut by
    // themselves, so the grid has to hold that back. Both usual key pairs are tried.
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Insert, Qt::ControlModifier);
    QVERIFY(clipboard->text() == QLatin1String("untouched")); // a failure prints no password
}

QTEST_MAIN(TestRecordGrid)
#include "tst_recordgrid.moc"
