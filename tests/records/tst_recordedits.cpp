// The record layer as tables: a working copy's text before, one add, change or delete saved as
// its batch of key writes, and the file's exact text after; and what a category reads as.
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/RecordEdits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

using namespace tessarind::records;

namespace {

enum class Edit { Add, Change, Delete };

// The key prefixes of each section in column order, written out here rather than taken from
// the descriptions, so that a wrong prefix or column order there shows.
const QList<QByteArray> kWebPrefixes{"SN", "SA", "UN", "PW", "NC"};
const QList<QByteArray> kEmailPrefixes{"SN", "PO", "SM", "UN", "PW", "NC"};
const QList<QByteArray> kMiscPrefixes{"MN", "In", "MI", "MIn", "Inf", "NC"};

const QByteArray kGeneral = "[General]\nUName=Ann\nPWord=secret\n";

const CategoryDescription& categoryOf(const QByteArray& section) {
    for (const CategoryDescription& category : categories()) {
        if (QByteArray(category.section.data(), static_cast<qsizetype>(category.section.size())) ==
            section)
            return category;
    }
    qFatal("no category %s", section.constData());
}

// The fields of a record labelled `label`, in column order: "SA of c" for the address.
QList<QByteArray> fieldsOf(const QList<QByteArray>& prefixes, const QByteArray& label) {
    QList<QByteArray> fields;
    for (const QByteArray& prefix : prefixes)
        fields << prefix + " of " + label;
    return fields;
}

// The key lines of record `number` holding the fields labelled `label` ("SA3=SA of c"), or
// empty values when `label` is null.
QByteArray recordLines(const QList<QByteArray>& prefixes, int number, const QByteArray& label) {
    QByteArray lines;
    for (const QByteArray& prefix : prefixes) {
        lines += prefix + QByteArray::number(number) + "=";
        if (!label.isNull())
            lines += prefix + " of " + label;
        lines += "\n";
    }
    return lines;
}

// The label of the record first stored as number n: a, b, c, ...
QByteArray label(int n) {
    return QByteArray(1, static_cast<char>('a' + n - 1));
}

// A section holding the count `count` and `records` records labelled a, b, c, ...
QByteArray sectionWith(const QByteArray& section, const QList<QByteArray>& prefixes, int count,
                       int records) {
    QByteArray text = "[" + section + "]\nNumber=" + QByteArray::number(count) + "\n";
    for (int n = 1; n <= records; ++n)
        text += recordLines(prefixes, n, label(n));
    return text;
}

std::vector<std::string> toStrings(const QList<QByteArray>& fields) {
    std::vector<std::string> result;
    for (const QByteArray& field : fields)
        result.push_back(field.toStdString());
    return result;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestRecordEdits : public QObject {
    Q_OBJECT

private slots:
    void edit_data();
    void edit();
    void read_data();
    void read();
};

void TestRecordEdits::edit_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("record"); // change and delete; an add follows the stored count
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const struct {
        const char* name;
        QByteArray section;
        QList<QByteArray> prefixes;
    } kinds[] = {{"web", "Web", kWebPrefixes},
                 {"email", "Email", kEmailPrefixes},
                 {"misc", "Misc", kMiscPrefixes}};

    for (const auto& kind : kinds) {
        const QList<QByteArray> added = fieldsOf(kind.prefixes, "new");
        const QByteArray head = "[" + kind.section + "]\n";
        // The count is replaced where it stands; new keys go to the end of the section.
        QTest::newRow(qPrintable(QStringLiteral("%1: add to an empty category").arg(kind.name)))
            << kind.section << Edit::Add << 0 << added << kGeneral + head + "Number=0\n"
            << kGeneral + head + "Number=1\n" + recordLines(kind.prefixes, 1, "new");
        // A section new to the file goes to its end, keys in the order written.
        QTest::newRow(qPrintable(QStringLiteral("%1: add to a missing section").arg(kind.name)))
            << kind.section << Edit::Add << 0 << added << kGeneral
            << kGeneral + head + recordLines(kind.prefixes, 1, "new") + "Number=1\n";
        QTest::newRow(qPrintable(QStringLiteral("%1: add as the tenth").arg(kind.name)))
            << kind.section << Edit::Add << 0 << added
            << kGeneral + sectionWith(kind.section, kind.prefixes, 9, 9)
            << kGeneral + sectionWith(kind.section, kind.prefixes, 10, 9) +
                   recordLines(kind.prefixes, 10, "new");
    }

    // The keys spelled out: the tenth record's keys end in 10, never 010.
    QTest::newRow("email: the tenth record's keys")
        << QByteArray("Email") << Edit::Add << 0
        << QList<QByteArray>{"name", "pop", "smtp", "user", "pw", "notes"}
        << sectionWith("Email", kEmailPrefixes, 9, 9)
        << sectionWith("Email", kEmailPrefixes, 10, 9) +
               "SN10=name\nPO10=pop\nSM10=smtp\nUN10=user\nPW10=pw\nNC10=notes\n";
    QTest::newRow("misc: add with every field empty")
        << QByteArray("Misc") << Edit::Add << 0 << QList<QByteArray>{"", "", "", "", "", ""}
        << sectionWith("Misc", kMiscPrefixes, 1, 1)
        << sectionWith("Misc", kMiscPrefixes, 2, 1) + "MN2=\nIn2=\nMI2=\nMIn2=\nInf2=\nNC2=\n";

    // A change rewrites every field of its record and nothing else, the count included.
    QList<QByteArray> record12 = fieldsOf(kMiscPrefixes, "l");
    record12[2] = "second info";
    record12[3] = "third info";
    QByteArray misc12 = sectionWith("Misc", kMiscPrefixes, 12, 12);
    misc12.replace("MI12=MI of l\nMIn12=MIn of l\n", "MI12=second info\nMIn12=third info\n");
    QTest::newRow("misc: change of info 2 and info 3 of record 12")
        << QByteArray("Misc") << Edit::Change << 12 << record12
        << kGeneral + sectionWith("Misc", kMiscPrefixes, 12, 12) << kGeneral + misc12;
    QList<QByteArray> record2 = fieldsOf(kMiscPrefixes, "b");
    record2[4] = "fourth info";
    QTest::newRow("misc: change of info 4 of record 2")
        << QByteArray("Misc") << Edit::Change << 2 << record2
        << sectionWith("Misc", kMiscPrefixes, 3, 3)
        << "[Misc]\nNumber=3\n" + recordLines(kMiscPrefixes, 1, "a") +
               "MN2=MN of b\nIn2=In of b\nMI2=MI of b\nMIn2=MIn of b\nInf2=fourth info\nNC2=NC "
               "of b\n" +
               recordLines(kMiscPrefixes, 3, "c");
    QTest::newRow("web: change leaves the other sections alone")
        << QByteArray("Web") << Edit::Change << 1 << fieldsOf(kWebPrefixes, "new")
        << sectionWith("Email", kEmailPrefixes, 1, 1) + sectionWith("Web", kWebPrefixes, 1, 1)
        << sectionWith("Email", kEmailPrefixes, 1, 1) + "[Web]\nNumber=1\n" +
               recordLines(kWebPrefixes, 1, "new");

    // A delete of the last record empties its keys (they stay) and lowers the count; an add
    // right after it writes over the emptied keys in place.
    const QByteArray fourLeftThree =
        sectionWith("Web", kWebPrefixes, 3, 3) + recordLines(kWebPrefixes, 4, QByteArray());
    QTest::newRow("web: delete of the last of four")
        << QByteArray("Web") << Edit::Delete << 4 << QList<QByteArray>{}
        << kGeneral + sectionWith("Web", kWebPrefixes, 4, 4) << kGeneral + fourLeftThree;
    QTest::newRow("web: add right after it reuses the emptied keys")
        << QByteArray("Web") << Edit::Add << 0 << fieldsOf(kWebPrefixes, "new")
        << kGeneral + fourLeftThree
        << kGeneral + sectionWith("Web", kWebPrefixes, 4, 3) + recordLines(kWebPrefixes, 4, "new");
    // Nothing stored there any more: the grid's emptied row, or a count of 0. The count stays.
    QTest::newRow("web: delete beyond the count")
        << QByteArray("Web") << Edit::Delete << 4 << QList<QByteArray>{} << fourLeftThree
        << fourLeftThree;
    QTest::newRow("misc: delete with a count of 0")
        << QByteArray("Misc") << Edit::Delete << 1 << QList<QByteArray>{}
        << "[Misc]\nNumber=0\n" + recordLines(kMiscPrefixes, 1, QByteArray())
        << "[Misc]\nNumber=0\n" + recordLines(kMiscPrefixes, 1, QByteArray());

    // Any other record: every later record moves down by one, the last keys are emptied.
    const auto movedDown = [](const QByteArray& section, const QList<QByteArray>& prefixes,
                              int deleted) {
        QByteArray text = "[" + section + "]\nNumber=4\n";
        for (int n = 1; n <= 4; ++n)
            text += recordLines(prefixes, n, label(n < deleted ? n : n + 1));
        return text + recordLines(prefixes, 5, QByteArray());
    };
    QTest::newRow("email: delete of the first of five")
        << QByteArray("Email") << Edit::Delete << 1 << QList<QByteArray>{}
        << kGeneral + sectionWith("Email", kEmailPrefixes, 5, 5) +
               sectionWith("Misc", kMiscPrefixes, 1, 1)
        << kGeneral + movedDown("Email", kEmailPrefixes, 1) +
               sectionWith("Misc", kMiscPrefixes, 1, 1);
    QTest::newRow("misc: delete of the middle of five")
        << QByteArray("Misc") << Edit::Delete << 3 << QList<QByteArray>{}
        << sectionWith("Misc", kMiscPrefixes, 5, 5) << movedDown("Misc", kMiscPrefixes, 3);
    QTest::newRow("web: delete of the fourth of five")
        << QByteArray("Web") << Edit::Delete << 4 << QList<QByteArray>{}
        << sectionWith("Web", kWebPrefixes, 5, 5) << movedDown("Web", kWebPrefixes, 4);
    // Values of any length and in any encoding move and stay byte for byte: 300 characters
    // (ASCII, and two-byte UTF-8), and Windows-1252 letters.
    const QByteArray longAscii(300, 'n');
    QByteArray longUtf8;
    for (int i = 0; i < 300; ++i)
        longUtf8 += "\xC3\xA4";
    const QByteArray oddValues =
        "SN%=" + longAscii + "\nSA%=caf\xE9\nUN%=" + longUtf8 + "\nPW%=p\xE4ss\nNC%=J\xFCrgen\n";
    const auto oddRecord = [&](int number) {
        return QByteArray(oddValues).replace('%', QByteArray::number(number));
    };
    QTest::newRow("web: delete of the first moves long and code page values whole")
        << QByteArray("Web") << Edit::Delete << 1 << QList<QByteArray>{}
        << "[Web]\nNumber=2\n" + recordLines(kWebPrefixes, 1, "a") + oddRecord(2)
        << "[Web]\nNumber=1\n" + oddRecord(1) + recordLines(kWebPrefixes, 2, QByteArray());
    // A change hands over every field as it reads (cut to 255 characters, decoded); only the
    // fields that differ from that are written as typed.
    QTest::newRow("web: change of one field keeps the others' bytes")
        << QByteArray("Web") << Edit::Change << 1
        << QList<QByteArray>{longAscii.left(255), "caf\xC3\xA9", longUtf8.left(510), "p\xC3\xA4ss",
                             "new \xC3\xBC"}
        << "[Web]\nNumber=1\n" + oddRecord(1)
        << "[Web]\nNumber=1\n" + oddRecord(1).replace("NC1=J\xFCrgen", "NC1=new \xC3\xBC");
    QTest::newRow("web: a field changed from a code page value is written in UTF-8")
        << QByteArray("Web") << Edit::Change << 1
        << QList<QByteArray>{longAscii.left(255), "caf\xC3\xA8", longUtf8.left(510), "p\xC3\xA4ss",
                             "J\xC3\xBCrgen"}
        << "[Web]\nNumber=1\n" + oddRecord(1)
        << "[Web]\nNumber=1\n" + oddRecord(1).replace("SA1=caf\xE9", "SA1=caf\xC3\xA8");
    QTest::newRow("web: a long value changed is written as typed")
        << QByteArray("Web") << Edit::Change << 1
        << QList<QByteArray>{longAscii.left(254), "caf\xC3\xA9", longUtf8.left(510), "p\xC3\xA4ss",
                             "J\xC3\xBCrgen"}
        << "[Web]\nNumber=1\n" + oddRecord(1)
        << "[Web]\nNumber=1\n" + oddRecord(1).replace(longAscii, longAscii.left(254));

    // A NUL in a hand-edited value is dropped as the value moves down, as a write of it drops
    // it; the other values move as they are.
    QByteArray withNul = sectionWith("Web", kWebPrefixes, 3, 3);
    withNul.replace("UN of c", QByteArray("UN \0of c", 8));
    QTest::newRow("web: delete of the first drops a NUL from a moved value")
        << QByteArray("Web") << Edit::Delete << 1 << QList<QByteArray>{} << withNul
        << "[Web]\nNumber=2\n" + recordLines(kWebPrefixes, 1, "b") +
               recordLines(kWebPrefixes, 2, "c") + recordLines(kWebPrefixes, 3, QByteArray());

    // Keys above the count are no records: they stay as they are and are not moved down.
    QTest::newRow("web: delete with stale keys above the count")
        << QByteArray("Web") << Edit::Delete << 1 << QList<QByteArray>{}
        << sectionWith("Web", kWebPrefixes, 2, 3)
        << "[Web]\nNumber=1\n" + recordLines(kWebPrefixes, 1, "b") +
               recordLines(kWebPrefixes, 2, QByteArray()) + recordLines(kWebPrefixes, 3, "c");
}

void TestRecordEdits::edit() {
    QFETCH(QByteArray, section);
    QFETCH(Edit, edit);
    QFETCH(int, record);
    QFETCH(QList<QByteArray>, fields);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    QVERIFY(writeFile(path, before));
    ProfileAccess profile(path.toStdString());
    const CategoryDescription& category = categoryOf(section);

    // The count as the windows read it: New hands it to the add, Yes reads it for the delete.
    const std::optional<int> count = readRecordCount(profile, category);
    QVERIFY(count.has_value());
    RecordBatch batch;
    switch (edit) {
    case Edit::Add:
        batch.writes = addRecord(category, *count, toStrings(fields));
        break;
    case Edit::Change:
        // As the change dialog saves: what was left as it read keeps its stored bytes.
        batch.writes = changeRecord(category, record, toStrings(fields));
        keepUnchangedValues(profile, batch.writes);
        break;
    case Edit::Delete:
        batch = deleteRecord(category, record, *count);
        break;
    }
    QVERIFY(profile.WriteProfileValues(batch));
    QCOMPARE(readFile(path), after);
}

void TestRecordEdits::read_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count"); // -1: malformed, nothing read
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("missing Misc section")
        << QByteArray("Misc") << kGeneral + sectionWith("Web", kWebPrefixes, 1, 1) << 0
        << QStringList{};
    QTest::newRow("missing Number key")
        << QByteArray("Web") << "[Web]\n" + recordLines(kWebPrefixes, 1, "a") << 0 << QStringList{};
    QByteArray withoutSN2 = sectionWith("Web", kWebPrefixes, 3, 3);
    withoutSN2.replace("SN2=SN of b\n", "");
    QTest::newRow("count 3 with SN2 missing")
        << QByteArray("Web") << withoutSN2 << 3
        << QStringList{"SN of a", "SA of a", "UN of a", "PW of a", "NC of a", // record 1
                       "",        "SA of b", "UN of b", "PW of b", "NC of b", // record 2
                       "SN of c", "SA of c", "UN of c", "PW of c", "NC of c"};
    QTest::newRow("count 2 with the keys of 3 records")
        << QByteArray("Email") << sectionWith("Email", kEmailPrefixes, 2, 3) << 2
        << QStringList{"SN of a", "PO of a", "SM of a", "UN of a", "PW of a", "NC of a",
                       "SN of b", "PO of b", "SM of b", "UN of b", "PW of b", "NC of b"};
    QTest::newRow("count of 0 over emptied keys")
        << QByteArray("Misc") << "[Misc]\nNumber=0\n" + recordLines(kMiscPrefixes, 1, QByteArray())
        << 0 << QStringList{};
    QTest::newRow("malformed count")
        << QByteArray("Web") << QByteArray("[Web]\nNumber=2x\n") << -1 << QStringList{};
    QTest::newRow("count too large to be real")
        << QByteArray("Web") << QByteArray("[Web]\nNumber=1000001\n") << -1 << QStringList{};
    const QString long300(300, QLatin1Char('n'));
    QTest::newRow("a 300-character value reads back as 255")
        << QByteArray("Web") << "[Web]\nNumber=1\nSN1=a\nNC1=" + long300.toLatin1() + "\n"
        << 1 << QStringList{"a", "", "", "", long300.left(255)};
    // A value that is not UTF-8 reads as Windows-1252, one character a byte.
    QTest::newRow("code page values read as their letters")
        << QByteArray("Web")
        << QByteArray("[Web]\nNumber=1\nSN1=Caf\xE9\nSA1=J\xFCrgen\nUN1=\x80 \x81\nNC1=") +
               QByteArray(300, '\xE4') + "\n"
        << 1
        << QStringList{QStringLiteral("Café"), QStringLiteral("Jürgen"), QStringLiteral("€ \u0081"),
                       "", QString(255, QChar(0xE4))};
}

void TestRecordEdits::read() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(QStringList, cells);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    QVERIFY(writeFile(path, text));
    const ProfileAccess profile(path.toStdString());

    const std::optional<CategoryRecords> records = readCategory(profile, categoryOf(section));
    if (count < 0) {
        QVERIFY(!records.has_value());
        return;
    }
    QVERIFY(records.has_value());
    QCOMPARE(records->count, count);
    QStringList read;
    for (std::size_t cell = 0; cell < records->cells.size(); ++cell)
        read << QString::fromStdString(std::string(records->cells[cell]));
    QCOMPARE(read, cells);
}

QTEST_GUILESS_MAIN(TestRecordEdits)
#include "tst_recordedits.moc"
