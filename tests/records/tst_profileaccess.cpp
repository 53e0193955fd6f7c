/*
 * Checks reading and writing single values in a profile file made of [section] headers and
 * key=value lines. Most cases are rows of one table: lookup puts the starting file in place, makes
 * the row's writes through one ProfileAccess, then reads the same key through that object and
 * through a new one, and may compare the file's exact bytes. A separate test rewrites the file
 * from outside to see that a read batch picks up the change. Null byte arrays in the table carry
 * meaning and differ from empty ones.
 */
#include "records/ProfileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <string>
#include <string_view>

using tessarind::records::ProfileAccess;
using namespace std::string_view_literals;

namespace {

struct Write {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};
using Writes = QList<Write>;

// The view borrows the array's bytes, so the array must outlive it. Passing the size lets a NUL
// inside a value through instead of ending the text there.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The counterpart of view, but a copy. Building the array from the pointer alone would stop at the
// first NUL and lose the rest of the CR, LF and NUL case.
QByteArray raw(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// QByteArray(n, c) repeats a single byte, which cannot build a run of multi-byte characters: "é"
// is two bytes in UTF-8, so 300 of them take 600.
QByteArray repeated(const QByteArray& piece, int times) {
    QByteArray result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

} // namespace

// Lets a list of writes travel through a test column. The macro specialises a Qt template, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Writes)

class TestProfileAccess : public QObject {
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void readBatchSeesAChangeMadeBeforeIt();
};

// Each case: the working copy before (null: no file), the writes made through one
// ProfileAccess, then one read, and the file expected afterwards (null: not checked).
// A batch checks the file once: a change another program made before the batch began is
// read, even though the reads inside the batch do not look at the file again.
void TestProfileAccess::readBatchSeesAChangeMadeBeforeIt() {
    QTemporaryDir dir;
    const std::filesystem::path path = dir.filePath("Tessarind.tmp").toStdString();
    ProfileAccess profile(path);
    QVERIFY(profile.WriteProfileValue("Web", "SN1", "before"));
    // Makes the object read the old text once, so that stale content would show in the batch
    // below.
    QCOMPARE(profile.ReadProfileValue("Web", "SN1", ""), "before"sv);

    // Goes around ProfileAccess, as another program would. SN2 is new in this text, so finding it
    // proves that the new file was read.
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Web]\nSN1=after\nSN2=second\n");
    // Flushes QFile's buffer; without it the reads below could run before the new text is in the
    // file.
    file.close();

    // Kept in a named variable so that it lives through both reads.
    const auto batch = profile.readBatch();
    QCOMPARE(profile.ReadProfileValue("Web", "SN1", ""), "after"sv);
    QCOMPARE(profile.ReadProfileValue("Web", "SN2", ""), "second"sv);
}

void TestProfileAccess::lookup_data() {
    QTest::addColumn<QByteArray>("fileBefore");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("defaultValue");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("fileAfter");

    // Both are null; the two names tell what null means in the first column (create no file) and
    // in the last (skip the file comparison).
    const QByteArray noFile;
    const QByteArray unchecked;

    // Lookup in a file written elsewhere.
    QTest::newRow("missing file gives the default")
        << noFile << Writes{} << QByteArray("Web") << QByteArray("Number") << QByteArray("0")
        << QByteArray("0") << unchecked;
    QTest::newRow("missing section gives the default")
        << QByteArray("[General]\nUName=ann\n") << Writes{} << QByteArray("Misc")
        << QByteArray("Number") << QByteArray("0") << QByteArray("0") << unchecked;
    QTest::newRow("missing key gives the default")
        << QByteArray("[Web]\nNumber=2\nSN1=a\n") << Writes{} << QByteArray("Web")
        << QByteArray("SN2") << QByteArray("none") << QByteArray("none") << unchecked;
    // SN1 stands in an earlier section, so a search that ignored section borders would return
    // "mail".
    QTest::newRow("a key of another section is not found")
        << QByteArray("[Email]\nSN1=mail\n[Web]\nNumber=0\n") << Writes{} << QByteArray("Web")
        << QByteArray("SN1") << QByteArray("none") << QByteArray("none") << unchecked;
    QTest::newRow("section and key ignore ASCII case")
        << QByteArray("[WEB]\nnumber=3\n") << Writes{} << QByteArray("web") << QByteArray("NUMBER")
        << QByteArray("0") << QByteArray("3") << unchecked;
    QTest::newRow("a long default is cut like a value")
        << noFile << Writes{} << QByteArray("Web") << QByteArray("NC1") << QByteArray(300, 'd')
        << QByteArray(255, 'd') << unchecked;

    // Where writes land.
    QTest::newRow("first write creates the file and the section")
        << noFile << Writes{{"General", "UName", "ann"}} << QByteArray("General")
        << QByteArray("UName") << QByteArray() << QByteArray("ann")
        << QByteArray("[General]\nUName=ann\n");
    // Case is ignored in the match, but the file keeps its own spelling: writing web/Sn1 changes
    // the line SN1=old to SN1=new, and the duplicate sn1 below it stays.
    QTest::newRow("write replaces the first match in place")
        << QByteArray("[Web]\nNumber=1\nSN1=old\nsn1=second\nNC1=n\n")
        << Writes{{"web", "Sn1", "new"}} << QByteArray("Web") << QByteArray("SN1") << QByteArray()
        << QByteArray("new") << QByteArray("[Web]\nNumber=1\nSN1=new\nsn1=second\nNC1=n\n");
    QTest::newRow("new key goes to the end of its section")
        << QByteArray("[Web]\nNumber=1\n[Email]\nNumber=0\n") << Writes{{"WEB", "SN1", "x"}}
        << QByteArray("Web") << QByteArray("SN1") << QByteArray() << QByteArray("x")
        << QByteArray("[Web]\nNumber=1\nSN1=x\n[Email]\nNumber=0\n");
    QTest::newRow("new section goes to the end of the file")
        << QByteArray("[General]\nUName=ann\n") << Writes{{"Misc", "Number", "1"}}
        << QByteArray("Misc") << QByteArray("Number") << QByteArray("0") << QByteArray("1")
        << QByteArray("[General]\nUName=ann\n[Misc]\nNumber=1\n");
    // The default is not empty, so a key that was removed instead of emptied would read as
    // "default" and fail.
    QTest::newRow("empty value keeps its key")
        << QByteArray("[Web]\nSA3=www.example.org\n") << Writes{{"Web", "SA3", ""}}
        << QByteArray("Web") << QByteArray("SA3") << QByteArray("default") << QByteArray()
        << QByteArray("[Web]\nSA3=\n");

    // Values read back exactly as written.
    const auto roundTrip = [&](const char* name, const QByteArray& value) {
        // The expected value and the expected file line are both built from the same value, so
        // trimming, quoting or escaping on either side shows.
        QTest::newRow(name) << noFile << Writes{{"Web", "NC1", value}} << QByteArray("Web")
                            << QByteArray("NC1") << QByteArray("default") << value
                            << QByteArray("[Web]\nNC1=" + value + "\n");
    };
    roundTrip("leading and trailing blanks", "  two  words \t ");
    roundTrip("only blanks", "   ");
    roundTrip("quotation marks", "\"quoted\" and 'single' \"");
    // The line in the file is NC1==a==b=, so the first equals sign alone separates key from value.
    roundTrip("equals signs", "=a==b=");
    roundTrip("semicolon and hash", "; not a comment # nor this");
    // Brackets after a key do not open a section; the line is NC1=[Web].
    roundTrip("brackets", "[Web]");
    roundTrip("non-ASCII text", "Grüße, Ελλάδα, 日本語, 🔑");

    // At most 255 characters on reading; writing is not cut.
    QTest::newRow("300 characters read back as the first 255")
        << noFile << Writes{{"Web", "NC1", QByteArray(300, 'x')}} << QByteArray("Web")
        << QByteArray("NC1") << QByteArray() << QByteArray(255, 'x')
        << QByteArray("[Web]\nNC1=" + QByteArray(300, 'x') + "\n");
    // 255 two-byte characters are 510 bytes. A limit of 255 bytes would return 127 characters and
    // half of the next.
    QTest::newRow("the limit counts characters, not bytes")
        << noFile << Writes{{"Web", "NC1", repeated("é", 300)}} << QByteArray("Web")
        << QByteArray("NC1") << QByteArray() << repeated("é", 255) << unchecked;
    // The first € is character 255 and takes three bytes, so the result is 257 bytes long; a cut
    // at byte 255 would leave one byte of it.
    QTest::newRow("the cut never splits a character")
        << noFile << Writes{{"Web", "NC1", QByteArray(254, 'a') + repeated("€", 3)}}
        << QByteArray("Web") << QByteArray("NC1") << QByteArray() << QByteArray(254, 'a') + "€"
        << unchecked;
    // One character over the limit. Each is two units in UTF-16, so counting those units instead
    // of characters would cut far too early.
    QTest::newRow("four-byte characters")
        << noFile << Writes{{"Web", "NC1", repeated("🔑", 256)}} << QByteArray("Web")
        << QByteArray("NC1") << QByteArray() << repeated("🔑", 255) << unchecked;

    // A value is always one line.
    QTest::newRow("CR, LF and NUL never reach the file")
        << noFile << Writes{{"Web", "NC1", raw("one\r\ntwo\rthree\nPW1=x\0end"sv)}}
        << QByteArray("Web") << QByteArray("NC1") << QByteArray()
        << QByteArray("onetwothreePW1=xend") << QByteArray("[Web]\nNC1=onetwothreePW1=xend\n");
}

void TestProfileAccess::lookup() {
    QFETCH(QByteArray, fileBefore);
    QFETCH(Writes, writes);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, defaultValue);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, fileAfter);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    // An empty array that is not null would still create a file. The block closes the file, and so
    // flushes it, before ProfileAccess opens the path.
    if (!fileBefore.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(fileBefore), fileBefore.size());
    }

    // One object makes the row's writes in order, so a later write works on the result of the
    // earlier ones.
    ProfileAccess writer(path.toStdString());
    for (const Write& w : writes)
        QVERIFY(writer.WriteProfileValue(view(w.section), view(w.key), view(w.value)));

    // The writer's cached view and a fresh parse of the file must agree.
    const QByteArray cached = QByteArray::fromStdString(
        writer.ReadProfileValue(view(section), view(key), view(defaultValue)));
    QCOMPARE(cached, expected);
    // Created while the writer still exists, so each write must have reached the file by the time
    // WriteProfileValue returns, not when the writer is destroyed.
    const ProfileAccess reader(path.toStdString());
    const QByteArray fresh = QByteArray::fromStdString(
        reader.ReadProfileValue(view(section), view(key), view(defaultValue)));
    QCOMPARE(fresh, expected);

    if (!fileAfter.isNull()) {
        QFile file(path);
        // Opened without QIODevice::Text, so line ends are compared as stored: a bare LF on every
        // platform.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileAfter);
    }
}

QTEST_GUILESS_MAIN(TestProfileAccess)
#include "tst_profileaccess.moc"
