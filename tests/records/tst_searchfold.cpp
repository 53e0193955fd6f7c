// The search fold: case and accents go, letters that do not decompose are spelled out.
#include "records/SearchFold.h"

#include <QTest>

#include <string>

using tessarind::records::appendFolded;
using tessarind::records::foldForSearch;

// Both ways in are covered: a table compares whole strings given to foldForSearch, and a separate
// case calls appendFolded twice on one string.
class TestSearchFold : public QObject {
    Q_OBJECT
private slots:
    void folds_data();
    void folds();
    void appendsToWhatIsThere();
};

void TestSearchFold::folds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii case") << "MyBank Login"
                                << "mybank login";
    QTest::newRow("accented capital") << "ÉLAN"
                                      << "elan";
    // The accent is its own character here, U+0301 after a plain e, so the fold has to drop the
    // mark itself.
    QTest::newRow("accent kept apart") << "e\u0301lan"
                                       << "elan";
    QTest::newRow("spelled letters") << "Ærø Straße"
                                     << "aero strasse";
    // One letter becomes two, so four characters fold to five.
    QTest::newRow("capital sharp s") << "GROẞ"
                                     << "gross";
    QTest::newRow("ligature") << "\uFB01le"
                              << "file";
    QTest::newRow("full-width") << "\uFF21\uFF22"
                                << "ab";
    QTest::newRow("greek") << "ΣΟΦΊΑ"
                           << "σοφια";
    QTest::newRow("outside the basic plane") << "\U0001F511 key"
                                             << "\U0001F511 key";
}

// The fold takes and returns UTF-8 in std::string, which is what toStdString and fromStdString
// convert to and from.
void TestSearchFold::folds() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(QString::fromStdString(foldForSearch(text.toStdString())), folded);
}

void TestSearchFold::appendsToWhatIsThere() {
    std::string folded = "web\n";
    // Neither call clears the string or adds a separator: the line break stays, and "cafe" and
    // "abc" run together.
    appendFolded(folded, "Café");
    appendFolded(folded, "ABC");
    QCOMPARE(QString::fromStdString(folded), QStringLiteral("web\ncafeabc"));
}

QTEST_GUILESS_MAIN(TestSearchFold)
#include "tst_searchfold.moc"
