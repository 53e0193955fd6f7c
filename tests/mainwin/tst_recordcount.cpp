/*
 * Runs parseRecordCount() over a table of byte strings, one parse() call per row of parse_data().
 * Plain decimal digits up to kMaxRecordCount must give their value, and malformed or larger input
 * must give an empty optional. A core application is enough, as no widget is involved.
 */
#include "records/RecordCount.h"

#include <QTest>

#include <optional>
#include <string>

using tessarind::records::kMaxRecordCount;
using tessarind::records::parseRecordCount;

class TestRecordCount : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestRecordCount::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected"); // -1: malformed

    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("one digit") << QByteArray("7") << 7;
    QTest::newRow("several digits") << QByteArray("4096") << 4096;
    // Read as decimal: an octal reading of 012 would give 10.
    QTest::newRow("leading zeros still a whole number") << QByteArray("012") << 12;
    QTest::newRow("the largest real count") << QByteArray("1000000") << kMaxRecordCount;

    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("one over the limit") << QByteArray("1000001") << -1;
    QTest::newRow("beyond any integer") << QByteArray("99999999999999999999999") << -1;
    // The limit applies to the value, 2000000 here, not to the number of digits.
    QTest::newRow("zeros then too large") << QByteArray("0000002000000") << -1;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("plus sign") << QByteArray("+3") << -1;
    QTest::newRow("fraction") << QByteArray("2.5") << -1;
    QTest::newRow("exponent") << QByteArray("1e3") << -1;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << -1;
    QTest::newRow("leading blank") << QByteArray(" 3") << -1;
    QTest::newRow("trailing blank") << QByteArray("3 ") << -1;
    QTest::newRow("word") << QByteArray("three") << -1;
    QTest::newRow("digits then letters") << QByteArray("12abc") << -1;
    // The two UTF-8 bytes of U+0663, a digit in Unicode but not in ASCII.
    QTest::newRow("arabic-indic digit") << QByteArray("\xd9\xa3") << -1;
    // The length 3 keeps the bytes after the NUL, and the split literal stops "\02" from being
    // read as one octal escape.
    QTest::newRow("embedded NUL") << QByteArray("1\0"
                                                "2",
                                                3)
                                  << -1;
}

void TestRecordCount::parse() {
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    // The view takes its length from the array; built from the pointer alone it would end at the
    // embedded NUL and show the parser just "1".
    const std::optional<int> count =
        parseRecordCount(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (expected < 0) {
        QVERIFY(!count.has_value());
    } else {
        QVERIFY(count.has_value());
        QCOMPARE(*count, expected);
    }
}

QTEST_GUILESS_MAIN(TestRecordCount)
#include "tst_recordcount.moc"
