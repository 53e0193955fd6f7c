// The grid's packed cell texts: every edit leaves every other cell as it was, whether the
// cells are views into a shared text or texts of their own.
#include "records/CellTexts.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <numeric>

using tessarind::records::CellTexts;

namespace {

// With `viewed`, every other cell is pushed as a view into a shared text, which the caller
// then lets go of: the cells keep it.
CellTexts packed(const QStringList& texts, bool viewed = false) {
    CellTexts cells;
    auto shared = std::make_shared<const std::string>(texts.join(QString()).toStdString());
    if (viewed)
        cells.viewInto(shared);
    std::size_t at = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const std::string text = texts[i].toStdString();
        if (viewed && i % 2 == 0)
            cells.push_back(std::string_view(*shared).substr(at, text.size()));
        else
            cells.push_back(text);
        at += text.size();
    }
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
    QTest::addColumn<bool>("viewed");
    const QStringList cells{"a", "", "ccc", "dd", ""};
    for (const bool viewed : {false, true}) {
        const char* const kind = viewed ? ", views" : "";
        QTest::addRow("%s%s", "assign longer in the middle", kind)
            << cells << "assign:2:cccccc" << QStringList{"a", "", "cccccc", "dd", ""} << viewed;
        QTest::addRow("%s%s", "assign shorter first", kind)
            << cells << "assign:0:" << QStringList{"", "", "ccc", "dd", ""} << viewed;
        QTest::addRow("%s%s", "assign the empty last", kind)
            << cells << "assign:4:end" << QStringList{"a", "", "ccc", "dd", "end"} << viewed;
        QTest::addRow("%s%s", "erase the first two", kind)
            << cells << "erase:0:2" << QStringList{"ccc", "dd", ""} << viewed;
        QTest::addRow("%s%s", "erase in the middle", kind)
            << cells << "erase:2:2" << QStringList{"a", "", ""} << viewed;
        QTest::addRow("%s%s", "erase nothing", kind) << cells << "erase:3:0" << cells << viewed;
        QTest::addRow("%s%s", "grow with empty cells", kind)
            << cells << "resize:7" << QStringList{"a", "", "ccc", "dd", "", "", ""} << viewed;
        QTest::addRow("%s%s", "shrink", kind)
            << cells << "resize:3" << QStringList{"a", "", "ccc"} << viewed;
        QTest::addRow("%s%s", "shrink to nothing", kind)
            << cells << "resize:0" << QStringList{} << viewed;
    }
}

void TestCellTexts::editsKeepTheOtherCells() {
    QFETCH(QStringList, before);
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    QFETCH(bool, viewed);
    CellTexts cells = packed(before, viewed);
    const QStringList parts = edit.split(':');
    if (parts[0] == "assign")
        cells.assign(parts[1].toULongLong(), parts[2].toStdString());
    else if (parts[0] == "erase")
        cells.erase(parts[1].toULongLong(), parts[2].toULongLong());
    else
        cells.resize(parts[1].toULongLong());
    QCOMPARE(unpacked(cells), after);
    QCOMPARE(cells.bytes(), static_cast<std::size_t>(after.join(QString()).size()));
    // The cells keep working after the edit: a push lands behind the last.
    cells.push_back("new");
    QCOMPARE(unpacked(cells), after + QStringList{"new"});
}

QTEST_GUILESS_MAIN(TestCellTexts)
#include "tst_celltexts.moc"
