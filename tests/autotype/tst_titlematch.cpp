// Which records a window's title names for the global shortcut: by the address's host, by the
// name as a whole word, and what is typed at once or offered.
#include "autotype/TitleMatch.h"

#include <QTest>

using tessarind::autotype::hostOf;
using tessarind::autotype::matchTitle;
using tessarind::autotype::TitleCandidate;

namespace {

// The fields run category, record, name, address, so the first row is reported as 1:1. The gaps
// matter to the rows below: Mail has no address and can match only by name, 1:4 has no name and
// can match only by host, and Go is too short to match by name. A new row whose host or name
// occurs in an existing title changes the expected lists.
const std::vector<TitleCandidate> kRecords = {
    {1, 1, "Shop", "https://www.shop.example/login"},
    {1, 2, "Bank", "bank.example"},
    {2, 1, "Mail", ""},
    {1, 3, "Go", "http://go.example:8080"},
    {1, 4, "", "https://user@news.example"},
    {1, 5, "Shop Two", "https://shop2.example"},
};

} // namespace

class TitleMatchTest : public QObject {
    Q_OBJECT

private slots:
    void findsHosts_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        QTest::newRow("scheme, www, path") << "https://www.Shop.example/a?b"
                                           << "shop.example";
        QTest::newRow("no scheme") << "bank.example/x"
                                   << "bank.example";
        // The user before the @ and the port after the colon both go, which leaves files.example.
        QTest::newRow("port and user") << "ftp://me@files.example:21/"
                                       << "files.example";
        // A leading www counts only as a whole label; cutting the three letters alone would leave
        // x.example here.
        QTest::newRow("www inside stays") << "https://wwwx.example"
                                          << "wwwx.example";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << "  https://a.example  "
                                << "a.example";
    }
    void findsHosts() {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QCOMPARE(QString::fromStdString(hostOf(address.toStdString())), host);
    }

    void matchesTitles_data() {
        QTest::addColumn<QString>("title");
        // "category:record" of each match, and whether it is typed at once.
        QTest::addColumn<QStringList>("matched");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("host without www")
            << "shop.example - Login - Browser" << QStringList{"1:1"} << true;
        QTest::newRow("host, case ignored")
            << "Welcome to SHOP.EXAMPLE" << QStringList{"1:1"} << true;
        QTest::newRow("host with www in title")
            << "www.bank.example online" << QStringList{"1:2"} << true;
        // A match by name lists the record but does not let it be typed at once, unlike the host
        // matches above.
        QTest::newRow("name only") << "Shop - Log in" << QStringList{"1:1"} << false;
        QTest::newRow("name is a word, not a part") << "Shopping list" << QStringList{} << false;
        QTest::newRow("name beside punctuation") << "[mail] inbox" << QStringList{"2:1"} << false;
        QTest::newRow("short names never match") << "Go now" << QStringList{} << false;
        QTest::newRow("host of a short name") << "go.example" << QStringList{"1:3"} << true;
        QTest::newRow("empty name, by host") << "news.example today" << QStringList{"1:4"} << true;
        QTest::newRow("none") << "Terminal" << QStringList{} << false;
        // Each record matches by its host, yet with two of them nothing is typed at once.
        QTest::newRow("several") << "shop.example and bank.example" << QStringList{"1:1", "1:2"}
                                 << false;
        // 1:1 matches by host and also by its name, but is listed once; 1:5 joins it by name.
        QTest::newRow("host and another's name")
            << "shop.example - Shop Two" << QStringList{"1:1", "1:5"} << false;
        QTest::newRow("empty title") << "" << QStringList{} << false;
    }
    void matchesTitles() {
        QFETCH(QString, title);
        QFETCH(QStringList, matched);
        QFETCH(bool, atOnce);
        const auto matches = matchTitle(title.toStdString(), kRecords);
        QStringList found;
        for (const TitleCandidate& record : matches.records)
            found << QStringLiteral("%1:%2").arg(record.category).arg(record.record);
        // Comparing lists also compares order, so the matches must come in the order of kRecords.
        QCOMPARE(found, matched);
        QCOMPARE(matches.typeAtOnce(), atOnce);
    }
};

QTEST_GUILESS_MAIN(TitleMatchTest)
#include "tst_titlematch.moc"
