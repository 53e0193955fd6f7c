// The grid's filter on its own: which records a text shows (every field but the password,
// whatever the case and the accents), and that rows keep counting records under it.
#include "forms/RecordGrid.h"
#include "forms/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

using tessarind::forms::RecordGrid;
using tessarind::forms::RecordTableModel;

namespace {

constexpr int kColumns = 5;
constexpr int kPasswordColumn = 3;

// Name, address, user name, password, notes; the passwords are test dummies that hold words
// found in other records' fields.
const std::vector<std::string> kCells{
    "Bank", "bank.example", "ann", "Zürich9", "main", //
    // The notes hold letters that do not decompose.
    "Café Élan", "cafe.example", "Bob", "secret", "Ærø Łódź Þórr Đakovo Guðrún Iğdır", //
    "Shop", "shop.example", "ÅSA", "bank", "Straße",                                   //
    "Mail", "", "", "", "ﬁle",                                                         // a ligature
    "Œuvre", "ПОЧТА", "ǅemo", "", "",                                                  //
};
constexpr int kRecords = 5;

RecordGrid* filledGrid() {
    auto* grid = new RecordGrid(kColumns);
    grid->table().setPasswordColumn(kPasswordColumn);
    grid->replaceRecords(kRecords, kCells);
    return grid;
}

// The records (from 1) the grid shows, top to bottom.
QList<int> shownRecords(const RecordGrid& grid) {
    QList<int> records;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        records.append(grid.table().recordAt(row) + 1);
    return records;
}

QPoint rowCenter(const RecordGrid& grid, int viewRow) {
    return grid.visualRect(grid.model()->index(viewRow, 0)).center();
}

} // namespace

class TestRecordFilter : public QObject {
    Q_OBJECT
private slots:
    void filterShowsMatchingRecords_data();
    void filterShowsMatchingRecords();
    void rowsKeepCountingRecordsUnderAFilter();
    void typingAndErasingMatchesAFreshSearch();
    void changedRecordIsSearchedByItsNewText();
    void countChangeDropsTheFilter();
};

void TestRecordFilter::filterShowsMatchingRecords_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("passwordsShown");
    QTest::addColumn<QList<int>>("records");

    QTest::newRow("name and address") << "bank" << false << QList<int>{1};
    QTest::newRow("upper case typed") << "BANK" << false << QList<int>{1};
    QTest::newRow("user name") << "bob" << false << QList<int>{2};
    QTest::newRow("notes") << "main" << false << QList<int>{1};
    QTest::newRow("in many records") << ".example" << false << QList<int>{1, 2, 3};
    QTest::newRow("accent in the field") << "elan" << false << QList<int>{2};
    QTest::newRow("accent typed") << "Élan" << false << QList<int>{2};
    QTest::newRow("accent typed on a bare field") << "bänk" << false << QList<int>{1};
    QTest::newRow("ring and upper case") << "asa" << false << QList<int>{3};
    QTest::newRow("sharp s as stored") << "straße" << false << QList<int>{3};
    QTest::newRow("sharp s spelled out") << "strasse" << false << QList<int>{3};
    QTest::newRow("capital sharp s") << "STRAẞE" << false << QList<int>{3};
    QTest::newRow("ash and slashed o spelled out") << "aero" << false << QList<int>{2};
    QTest::newRow("ash and slashed o typed as capitals") << "ÆRØ" << false << QList<int>{2};
    QTest::newRow("oe ligature spelled out") << "oeuvre" << false << QList<int>{5};
    QTest::newRow("stroked l") << "lodz" << false << QList<int>{2};
    QTest::newRow("thorn") << "thorr" << false << QList<int>{2};
    QTest::newRow("thorn typed") << "þórr" << false << QList<int>{2};
    QTest::newRow("stroked d") << "dakovo" << false << QList<int>{2};
    QTest::newRow("eth") << "gudrun" << false << QList<int>{2};
    QTest::newRow("eth typed as a capital") << "GUÐRÚN" << false << QList<int>{2};
    QTest::newRow("dotless i") << "igdir" << false << QList<int>{2};
    QTest::newRow("ligature") << "file" << false << QList<int>{4};
    QTest::newRow("other scripts' case") << "почта" << false << QList<int>{5};
    QTest::newRow("title-case digraph") << "ǆemo" << false << QList<int>{5};
    QTest::newRow("password never matched") << "secret" << false << QList<int>{};
    QTest::newRow("password never matched when shown") << "secret" << true << QList<int>{};
    QTest::newRow("password with an accent") << "zurich" << true << QList<int>{};
    QTest::newRow("never across two fields") << "exampleann" << false << QList<int>{};
    QTest::newRow("nothing matches") << "xyz" << false << QList<int>{};
    QTest::newRow("a space") << " " << false << QList<int>{2};
    QTest::newRow("empty: every record") << "" << false << QList<int>{1, 2, 3, 4, 5};
}

void TestRecordFilter::filterShowsMatchingRecords() {
    QFETCH(QString, filter);
    QFETCH(bool, passwordsShown);
    QFETCH(QList<int>, records);
    std::unique_ptr<RecordGrid> grid(filledGrid());
    grid->table().setPasswordsShown(passwordsShown);
    QAbstractItemModelTester tester(grid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    grid->setFilter(filter);
    QCOMPARE(shownRecords(*grid), records);
    QCOMPARE(grid->isFiltered(), !filter.isEmpty());
    QCOMPARE(grid->shownRecordCount(), records.size());
    // With no click, the last record shown is current; none when nothing is shown.
    QCOMPARE(grid->currentRow(), records.isEmpty() ? 0 : records.last());
    QCOMPARE(grid->currentColumn(), kColumns - 1);
    // Rows still count every record.
    QCOMPARE(grid->rows(), kRecords + 1);
}

void TestRecordFilter::rowsKeepCountingRecordsUnderAFilter() {
    std::unique_ptr<RecordGrid> grid(filledGrid());
    grid->resize(600, 300);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QSignalSpy clicked(grid.get(), &RecordGrid::cellClicked);

    grid->setFilter(QStringLiteral("a"));
    QCOMPARE(shownRecords(*grid), (QList<int>{1, 2, 3, 4}));
    grid->setFilter(QStringLiteral("op"));
    QCOMPARE(shownRecords(*grid), (QList<int>{3}));
    grid->setFilter(QStringLiteral("o")); // "Ǆemo" holds one once its caron is gone
    QCOMPARE(shownRecords(*grid), (QList<int>{2, 3, 5}));

    // The second line of the view is record 3: a click and the current row say so.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCenter(*grid, 1));
    QCOMPARE(grid->currentRow(), 3);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 3);
    QCOMPARE(grid->cellText(grid->currentRow(), 0), QStringLiteral("Shop"));

    // Writing a record through its number shows on the line that shows it.
    grid->setCellText(3, 0, QStringLiteral("Shop two"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("Shop two"));
    // A record filtered out is written all the same, with nothing on screen.
    grid->setCellText(1, 4, QStringLiteral("hidden"));
    QCOMPARE(grid->cellText(1, 4), QStringLiteral("hidden"));
    QCOMPARE(shownRecords(*grid), (QList<int>{2, 3, 5}));

    // The keyboard moves over the lines shown and the current row follows the record.
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QCOMPARE(grid->currentRow(), 5);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    QCOMPARE(grid->currentRow(), 2);
}

void TestRecordFilter::typingAndErasingMatchesAFreshSearch() {
    std::unique_ptr<RecordGrid> grid(filledGrid());
    std::unique_ptr<RecordGrid> fresh(filledGrid());
    // As typed key by key, then erased: each step narrows or widens the last search.
    const QStringList steps{"s", "sh", "sho", "shop", "sho", "sh", "s", "", "é", "él", "éla"};
    for (const QString& step : steps) {
        grid->setFilter(step);
        fresh->replaceRecords(kRecords, kCells);
        fresh->setFilter(step);
        QVERIFY2(shownRecords(*grid) == shownRecords(*fresh), qPrintable(step));
    }
}

void TestRecordFilter::changedRecordIsSearchedByItsNewText() {
    std::unique_ptr<RecordGrid> grid(filledGrid());
    grid->setFilter(QStringLiteral("sh"));
    QCOMPARE(shownRecords(*grid), (QList<int>{3}));
    // A record changed while shown stays shown until the next key.
    grid->setCellText(3, 0, QStringLiteral("Store"));
    grid->setCellText(3, 1, QStringLiteral("store.example"));
    grid->setCellText(1, 4, QStringLiteral("shared"));
    QCOMPARE(shownRecords(*grid), (QList<int>{3}));
    // The next key, though it narrows, searches the records' new texts.
    grid->setFilter(QStringLiteral("sha"));
    QCOMPARE(shownRecords(*grid), (QList<int>{1}));
    grid->setFilter(QStringLiteral("str"));
    QCOMPARE(shownRecords(*grid), (QList<int>{3}));
}

void TestRecordFilter::countChangeDropsTheFilter() {
    std::unique_ptr<RecordGrid> grid(filledGrid());
    QSignalSpy changed(grid.get(), &RecordGrid::filterChanged);

    grid->setFilter(QStringLiteral("bank"));
    QCOMPARE(changed.count(), 1);
    grid->setRows(kRecords + 2); // an add
    QVERIFY(!grid->isFiltered());
    QCOMPARE(grid->filter(), QString());
    QCOMPARE(grid->shownRecordCount(), kRecords + 1);
    QCOMPARE(changed.count(), 2);

    grid->setFilter(QStringLiteral("example"));
    grid->moveRowsUpOver(2); // a delete
    QVERIFY(!grid->isFiltered());
    QCOMPARE(grid->cellText(2, 0), QStringLiteral("Shop"));
    QCOMPARE(changed.count(), 4);

    grid->setFilter(QStringLiteral("mail"));
    grid->replaceRecords(2,
                         std::vector<std::string>(kCells.begin(), kCells.begin() + 2 * kColumns));
    QVERIFY(!grid->isFiltered());
    QCOMPARE(shownRecords(*grid), (QList<int>{1, 2}));
    QCOMPARE(grid->currentRow(), 2);
}

QTEST_MAIN(TestRecordFilter)
#include "tst_recordfilter.moc"
