// The text boxes' limit: at most 255 characters, never a split character, no line break,
// and whatever a box holds reads back from the working copy exactly.
#include "forms/PasswordLineEdit.h"
#include "forms/StoredLineEdit.h"
#include "forms/StoredTextValidator.h"
#include "records/ProfileAccess.h"
#include "support/WidgetDriving.h"

#include <QTemporaryDir>
#include <QTest>

using tessarind::forms::PasswordLineEdit;
using tessarind::forms::StoredLineEdit;
using tessarind::forms::StoredTextValidator;
using tessarind::records::ProfileAccess;

namespace {

// Feeds text and cursor pairs straight to the validator, then inserts pasted text into both kinds
// of line edit and passes what they hold through a profile write and read. Qt Test runs a test
// once for each row of its _data function, and QFETCH picks the row's columns by name. QString
// sizes and cursor positions count UTF-16 units while the limit counts characters, so several rows
// use a character that takes two units.
const QString kSmile = QString::fromUtf8("😀"); // one character, two UTF-16 units

QString repeated(const QString& text, int times) {
    return text.repeated(times);
}

} // namespace

class StoredTextTest : public QObject {
    Q_OBJECT

private slots:
    void validatorKeepsWhatFits_data();
    void validatorKeepsWhatFits();
    void whatABoxHoldsReadsBackExactly_data();
    void whatABoxHoldsReadsBackExactly();
};

void StoredTextTest::validatorKeepsWhatFits_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("keptCursor");

    const QString full = QString(255, u'x');
    QTest::newRow("short text") << "abc" << 3 << "abc" << 3;
    QTest::newRow("exactly 255") << full << 255 << full << 255;
    QTest::newRow("256th typed at the end") << full + "y" << 256 << full << 255;
    // The text is 256 characters long, with y at index 10 and the cursor behind it at 11. The
    // excess comes off just before the cursor, so y itself goes and the cursor steps back to 10.
    QTest::newRow("typed into the middle of a full box")
        << full.left(10) + "y" + full.mid(10) << 11 << full << 10;
    // 100 + 200 + 100 makes 400, which is 145 too many: they are taken from the 200 before the
    // cursor, leaving 55 and moving the cursor from 300 to 155.
    QTest::newRow("paste into the middle")
        << QString(100, u'a') + QString(200, u'b') + QString(100, u'c') << 300
        << QString(100, u'a') + QString(55, u'b') + QString(100, u'c') << 155;
    QTest::newRow("255 characters beyond the BMP")
        << repeated(kSmile, 255) << 510 << repeated(kSmile, 255) << 510;
    QTest::newRow("256th character beyond the BMP")
        << repeated(kSmile, 256) << 512 << repeated(kSmile, 255) << 510;
    QTest::newRow("ASCII after a character beyond the BMP")
        << repeated(kSmile, 255) + "y" << 511 << repeated(kSmile, 255) << 510;
    QTest::newRow("line breaks and NUL")
        << QStringLiteral("a\r\nb") + QChar(u'\0') + "c" << 6 << "abc" << 3;
    QTest::newRow("line break after the cursor") << "ab\ncd" << 1 << "abcd" << 1;
    // Nothing stands before the cursor here, so the two extra characters come off the end.
    QTest::newRow("set as a whole, cursor at the start") << full + "yz" << 0 << full << 0;
}

void StoredTextTest::validatorKeepsWhatFits() {
    QFETCH(QString, input);
    QFETCH(int, cursor);
    QFETCH(QString, kept);
    QFETCH(int, keptCursor);

    const StoredTextValidator validator;
    // validate() edits the text and the cursor in place and answers Acceptable even when it had to
    // cut.
    QCOMPARE(validator.validate(input, cursor), QValidator::Acceptable);
    QCOMPARE(input, kept);
    QCOMPARE(cursor, keptCursor);
}

void StoredTextTest::whatABoxHoldsReadsBackExactly_data() {
    QTest::addColumn<QString>("pasted");

    QTest::newRow("blanks, quotes and signs") << " \"a\" = b ; [c] ";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("300 characters") << QString(300, u'x');
    QTest::newRow("256 characters beyond the BMP") << repeated(kSmile, 256);
    // 254 + 2 is 256 characters in 258 units, so one whole character must go, leaving 255
    // characters in 256 units.
    QTest::newRow("254 ASCII, then beyond the BMP") << QString(254, u'x') + kSmile + kSmile;
    QTest::newRow("non-ASCII over the limit") << repeated(QString::fromUtf8("äß€"), 100);
    QTest::newRow("several lines") << "first\nsecond\r\nthird";
}

void StoredTextTest::whatABoxHoldsReadsBackExactly() {
    QFETCH(QString, pasted);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ProfileAccess profile(folder.filePath("Tessarind.tmp").toStdString());

    StoredLineEdit plain;
    PasswordLineEdit password;
    for (QLineEdit* box : {static_cast<QLineEdit*>(&plain), static_cast<QLineEdit*>(&password)}) {
        box->insert(pasted);
        // toUcs4() counts characters; size() would count two for each one beyond the BMP and could
        // exceed 255 on text that fits.
        QVERIFY(box->text().toUcs4().size() <= 255);
        QVERIFY(profile.WriteProfileValue("General", "Value", box->text().toStdString()));
        // The default differs from every pasted text, so a key that is not found fails the
        // comparison below.
        const std::string readBack = profile.ReadProfileValue("General", "Value", "<missing>");
        QVERIFY(QString::fromStdString(readBack) == box->text());
    }
}

QTEST_MAIN(StoredTextTest)
#include "tst_storedtext.moc"
