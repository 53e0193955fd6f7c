// How a stored value reads as text: UTF-8 as it is, anything else as Windows-1252.
#include "records/StoredValueText.h"
#include "records/Utf8.h"
#include "support/FileChecks.h"

#include <QTest>

#include <string>

using tessarind::records::isWellFormedUtf8;
using tessarind::records::storedValueText;

namespace {

QString textOf(const QByteArray& stored) {
    const std::string text = storedValueText(std::string_view(stored.data(), stored.size()));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TestStoredValueText : public QObject {
    Q_OBJECT
private slots:
    void readsAsText_data();
    void readsAsText();
    void everyByteIsOneCharacter();
};

void TestStoredValueText::readsAsText_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("plain = text;") << QStringLiteral("plain = text;");
    QTest::newRow("UTF-8 stays as it is")
        << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << QStringLiteral("Café € 😀");
    QTest::newRow("code page letters")
        << QByteArray("Caf\xE9 J\xFCrgen \xE4") << QStringLiteral("Café Jürgen ä");
    // The bytes 0x80 to 0x9F, where the code page differs from Latin-1.
    QTest::newRow("0x80, the euro sign") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("0x85, 0x91 to 0x94")
        << QByteArray("\x85\x91\x92\x93\x94") << QStringLiteral("…‘’“”");
    QTest::newRow("0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E")
        << QByteArray("\x8A\x8C\x8E\x9A\x9C\x9E") << QStringLiteral("ŠŒŽšœž");
    QTest::newRow("0x96, 0x97, 0x99, 0x9F")
        << QByteArray("\x96\x97\x99\x9F") << QStringLiteral("–—™Ÿ");
    // The five bytes the code page leaves undefined become the control characters of their
    // number.
    QTest::newRow("0x81") << QByteArray("a\x81") << QStringLiteral("a\u0081");
    QTest::newRow("0x8D") << QByteArray("a\x8D") << QStringLiteral("a\u008D");
    QTest::newRow("0x8F") << QByteArray("a\x8F") << QStringLiteral("a\u008F");
    QTest::newRow("0x90") << QByteArray("a\x90") << QStringLiteral("a\u0090");
    QTest::newRow("0x9D") << QByteArray("a\x9D") << QStringLiteral("a\u009D");
    QTest::newRow("0xA0 and 0xFF, as in Latin-1")
        << QByteArray("\xA0\xFF") << QStringLiteral("\u00A0ÿ");
    // One byte that is not UTF-8 makes the whole value code page text: the UTF-8 before it
    // is not kept apart.
    QTest::newRow("UTF-8 and a stray byte") << QByteArray("\xC3\xA4\xE9") << QStringLiteral("Ã¤é");
    QTest::newRow("cut-off sequence") << QByteArray("p\xE2\x82") << QStringLiteral("pâ‚");
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
    QTest::newRow("beyond Unicode")
        << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("ô\u0090€€");
}

void TestStoredValueText::readsAsText() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QCOMPARE(textOf(stored), text);
}

void TestStoredValueText::everyByteIsOneCharacter() {
    const std::string all = tessarind::testing::allByteValues(1);
    const std::string text = storedValueText(all);
    QVERIFY(isWellFormedUtf8(text));
    const QString read = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QCOMPARE(read.size(), 256);
    // Outside 0x80 to 0x9F a byte is the code point of its own number.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte < 0x80 || byte >= 0xA0)
            QCOMPARE(read.at(byte).unicode(), static_cast<char16_t>(byte));
        else
            QVERIFY(read.at(byte).unicode() >= 0x80);
    }
}

QTEST_GUILESS_MAIN(TestStoredValueText)
#include "tst_storedvaluetext.moc"
