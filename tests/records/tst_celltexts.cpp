// The grid's packed cell texts: every edit leaves every other cell as it was.
#include "records/CellTexts.h"

#include <QStringList>
#include <QTest>

using tessarind::records::CellTexts;

namespace {

CellTexts packed(const QStringList& texts) {
    CellTexts cells;
    for (const QString& text : texts)
        cells.push_back(text.toStdString());
    return cells;
}

QStringList unpacked(const CellTexts& cells) {
    QStringList texts;
    for (std::size_t cell = 0; cell < cells.size(); ++cell)
        texts.append(QString::fromStdString(std::string(cells[cell])));
    return texts;
}

} // namespace

class TestCellTexts : public QObject {
    Q_OBJECT
private slots:
    void editsKeepTheOtherCells_data();
    void editsKeepTheOtherCells();
};

void TestCellTexts::editsKeepTheOtherCells_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("edit"); // assign:cell:text, erase:first:count, resize:cells
    QTest::addColumn<QStringList>("after");
    const QStringList cells{"a", "", "ccc", "dd", ""};
    QTest::newRow("assign longer in the middle")
        << cells << "assign:2:cccccc" << QStringList{"a", "", "cccccc", "dd", ""};
    QTest::newRow("assign shorter first")
        << cells << "assign:0:" << QStringList{"", "", "ccc", "dd", ""};
    QTest::newRow("assign the empty last")
        << cells << "assign:4:end" << QStringList{"a", "", "ccc", "dd", "end"};
    QTest::newRow("erase the first two") << cells << "erase:0:2" << QStringList{"ccc", "dd", ""};
    QTest::newRow("erase in the middle") << cells << "erase:2:2" << QStringList{"a", "", ""};
    QTest::newRow("erase nothing") << cells << "erase:3:0" << cells;
    QTest::newRow("grow with empty cells")
        << cells << "resize:7" << QStringList{"a", "", "ccc", "dd", "", "", ""};
    QTest::newRow("shrink") << cells << "resize:3" << QStringList{"a", "", "ccc"};
    QTest::newRow("shrink to nothing") << cells << "resize:0" << QStringList{};
}

void TestCellTexts::editsKeepTheOtherCells() {
    QFETCH(QStringList, before);
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    CellTexts cells = packed(before);
    const QStringList parts = edit.split(':');
    if (parts[0] == "assign")
        cells.assign(parts[1].toULongLong(), parts[2].toStdString());
    else if (parts[0] == "erase")
        cells.erase(parts[1].toULongLong(), parts[2].toULongLong());
    else
        cells.resize(parts[1].toULongLong());
    QCOMPARE(unpacked(cells), after);
    // The cells keep working after the edit: a push lands behind the last.
    cells.push_back("new");
    QCOMPARE(unpacked(cells), after + QStringList{"new"});
}

QTEST_GUILESS_MAIN(TestCellTexts)
#include "tst_celltexts.moc"
