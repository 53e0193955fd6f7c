/*
 * Puts text on disk, lets IniFile read or write it, and compares both the raw bytes and what
 * value() answers, because the object's cache and the file must agree. One test works on
 * IniDocument texts in memory alone. A slot with a _data() partner runs once for each row that
 * partner adds; the other slots are single scenarios. Each test that needs files makes its own
 * temporary folder or small mounted file system, so no test depends on what another left behind.
 * Changes by another program are played with plain file calls, and inode numbers tell a write in
 * place from a replaced file.
 */
#include "platform/IniFile.h"
#include "support/ScratchMount.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using tessarind::platform::IniEntry;
using tessarind::platform::IniFile;
namespace fs = std::filesystem;

namespace {

// One key to set, in a form a table column can carry. A list of these keeps its order and its
// repeats, and both matter: the last value for a key wins, and new keys are added in the order
// given.
struct Write {
    std::string section;
    std::string key;
    std::string value;
};
using Writes = QList<Write>;

// What value() found, printable: "<missing>" stands for no value at all.
const QByteArray kMissing("<missing>");

// Keeps a missing key apart from an empty value in a comparison: no value gives "<missing>", an
// empty string gives empty bytes. A row must not use that text as a real value, or the two cases
// would look alike.
QByteArray shown(const std::optional<std::string>& value) {
    return value ? QByteArray::fromStdString(*value) : kMissing;
}

// Goes through QFile and not IniFile, so that it can play the other program. Truncating an
// existing file keeps its inode, which makes this a rewrite in place; a test that needs a replaced
// file writes a second one and renames it over the first. The file is closed when the QFile goes
// out of scope, so a rename or a change of time afterwards acts on finished content.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// A file that cannot be opened gives the same empty bytes as an empty file, so a test that must
// tell the two apart also asks whether the file exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<IniEntry> entriesOf(const Writes& writes) {
    std::vector<IniEntry> entries;
    for (const Write& w : writes)
        entries.push_back(IniEntry{w.section, w.key, w.value});
    return entries;
}

// Each change leaves a different trace: a new inode, a new time, a new size, or a file that
// appears or goes. Together the rows show that no single one of these is enough to decide whether
// the cache still holds.
enum class Change {
    Created,
    ReplacedSameSize,
    RewrittenInPlaceSameSize,
    Grown,
    WrittenThroughOtherName,
    Removed
};
// What stands in the way of the write. DiskFull and ReadOnlyFileSystem need a file system of their
// own, so their rows are skipped where none can be mounted.
enum class Fault { TemporaryNameTaken, DiskFull, ReadOnlyFileSystem, FolderMissing };

} // namespace

// Lets addColumn() and QFETCH carry these types. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace, and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Fault)

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the pairs by name: the slot ending in _data() runs first, then its partner
    // once per row. Renaming only one of the two leaves QFETCH without its columns.
    void readsFilesWrittenElsewhere_data();
    void readsFilesWrittenElsewhere();
    void writeKeepsLayout_data();
    void writeKeepsLayout();
    void badNamesWriteNothing_data();
    void badNamesWriteNothing();
    void seesChangesByAnotherWriter_data();
    void seesChangesByAnotherWriter();
    void seesChangesAfterItsFolderWasReplaced();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void createsOwnerOnlyFiles_data();
    void createsOwnerOnlyFiles();
    void cacheMatchesTheFileAfterManyWrites();
    void unreadableFileIsNeverWrittenOver();
    void appendedLinesEqualKeyWrites_data();
    void appendedLinesEqualKeyWrites();
    void writesInPlaceOnlyIntoItsOwnFile_data();
    void writesInPlaceOnlyIntoItsOwnFile();
    void aGrowingWriteInPlaceOnAFullDiskLeavesTheFileAsItWas();
};

// Blocks of new lines give the very text that writing their keys one by one gives, on
// sections as hand editing leaves them; a key the section holds already is replaced in place.
void TestIniFile::appendedLinesEqualKeyWrites_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty text") << QByteArray();
    QTest::newRow("section missing") << QByteArray("[General]\nUName=a\n");
    // New keys go after the last key of their section, so Web becomes Number=3, SN1=x, SN2=a b,
    // SA2= =x; [y], SN3= and all of it stays above [Misc].
    QTest::newRow("counted section") << QByteArray("[Web]\nNumber=1\nSN1=x\n[Misc]\nMN1=y\n");
    // The last line must first get a line break, or the first new line would run on from SN1=x.
    // Number is also written with blanks and in lower case here, and still has to be found and
    // replaced.
    QTest::newRow("no line end at the end") << QByteArray("[Web]\nnumber = 1\nSN1=x");
    // The blocks come with LF line ends, but key writes follow the CRLF of the file, so the blocks
    // must be converted to match. The new lines also belong before the blank line that ends the
    // section.
    QTest::newRow("CRLF") << QByteArray("[Web]\r\nNumber=1\r\nSN1=x\r\n\r\n[Misc]\r\n");
    // Only the first of two equal sections counts, so Number=9 under [WEB] is left alone and a new
    // Number=3 goes under [web].
    QTest::newRow("section given twice, other case")
        << QByteArray("[web]\nSN1=x\n[Misc]\n[WEB]\nNumber=9\n");
    // Readers take the first of two equal keys, so a line SN2=a b added at the end would stay
    // hidden behind sn2=stale. The block's line has to replace the old one.
    QTest::newRow("key above the count already there")
        << QByteArray("[Web]\nNumber=1\nsn2=stale\nSN1=x\n");
}

// Both edits start from the same const document and return a new one, so neither can see the
// other's result and their texts can be compared directly.
void TestIniFile::appendedLinesEqualKeyWrites() {
    QFETCH(QByteArray, text);
    const tessarind::platform::IniDocument document(text.toStdString());
    tessarind::platform::IniAppend batch;
    // The value starts right after the first '=' and keeps everything from there on: the second
    // line gives the key SA2 with the value " =x; [y]", leading blank included.
    batch.blocks.push_back({"Web", "SN2=a b\nSA2= =x; [y]\n"});
    batch.blocks.push_back({"Email", "SN1=m\n"});
    // Blanks and case do not make another section: this block joins Web, although a block for
    // Email comes in between.
    batch.blocks.push_back({" WEB ", "SN3=\n"});
    // Entries count as written after all blocks, which is why the two Number keys come last in the
    // list of single writes below.
    batch.entries = {{"Web", "Number", "3"}, {"Email", "Number", "1"}};
    const std::vector<IniEntry> keyByKey{{"Web", "SN2", "a b"},  {"Web", "SA2", " =x; [y]"},
                                         {"Email", "SN1", "m"},  {" WEB ", "SN3", ""},
                                         {"Web", "Number", "3"}, {"Email", "Number", "1"}};
    const auto appended = document.editAppending(batch);
    const auto written = document.edit(keyByKey);
    QVERIFY(appended && written);
    QCOMPARE(QByteArray::fromStdString(appended->text()),
             QByteArray::fromStdString(written->text()));
    // The old text with only the changed bytes written over it, as a write in place does.
    std::string inPlace = text.toStdString();
    // Offsets mean the same place in the old and the new text. A part that was left out would show
    // as old bytes surviving in the copy.
    for (const auto& part : appended->changedBytes()) {
        // Makes room first, since std::string::replace() throws when the offset lies past the end.
        // Taking the larger size keeps a part in the middle from cutting off the text behind it.
        inPlace.resize(std::max(inPlace.size(), part.offset + part.size));
        inPlace.replace(part.offset, part.size, appended->text(), part.offset, part.size);
    }
    // Comes after the parts: should the new text be the shorter one, its old tail is removed here,
    // as truncating a file would do.
    inPlace.resize(appended->text().size());
    QVERIFY(inPlace == appended->text());
}

// Who touched the file last before the write under test: the IniFile itself, another program that
// renamed a new file over it, or one that wrote into the same inode.
enum class Before { OwnWrite, ReplacedByAnother, RewrittenInPlaceByAnother };
Q_DECLARE_METATYPE(Before)

// A write that may go in place writes into the file of its own last write, and into no other:
// a file another program replaced, or wrote into, is replaced whole.
void TestIniFile::writesInPlaceOnlyIntoItsOwnFile_data() {
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QByteArray>("expected");
    // Whether the path must still name the same inode after the write.
    QTest::addColumn<bool>("inPlace");

    const Writes sameLength{{"Web", "Number", "3"}};
    // SN2 loses its three letters, so the text shrinks from 31 to 28 bytes. A write in place must
    // also cut the file, or three old bytes would remain at the end.
    const Writes shorter{{"Web", "SN2", ""}, {"Web", "Number", "1"}};
    // The value grows from 3 to 13 bytes, so the SN2 line behind it moves by ten and has to be
    // written again as well.
    const Writes longer{{"Web", "SN1", "a longer name"}};
    QTest::newRow("own file, same length")
        << Before::OwnWrite << true << sameLength
        << QByteArray("[Web]\nNumber=3\nSN1=one\nSN2=two\n") << true;
    QTest::newRow("own file, shorter") << Before::OwnWrite << true << shorter
                                       << QByteArray("[Web]\nNumber=1\nSN1=one\nSN2=\n") << true;
    QTest::newRow("own file, longer")
        << Before::OwnWrite << true << longer
        << QByteArray("[Web]\nNumber=2\nSN1=a longer name\nSN2=two\n") << true;
    // The same change as in the first row, but the caller asks for a new file. The text comes out
    // equal and only the inode differs.
    QTest::newRow("own file, not allowed")
        << Before::OwnWrite << false << sameLength
        << QByteArray("[Web]\nNumber=3\nSN1=one\nSN2=two\n") << false;
    // The expected text keeps uno and dos: the write has to start from what the other program
    // left, not from the cached one and two.
    QTest::newRow("replaced by another program")
        << Before::ReplacedByAnother << true << sameLength
        << QByteArray("[Web]\nNumber=3\nSN1=uno\nSN2=dos\n") << false;
    QTest::newRow("written into by another program")
        << Before::RewrittenInPlaceByAnother << true << sameLength
        << QByteArray("[Web]\nNumber=3\nSN1=eins\nSN2=zwei\n") << false;
}

void TestIniFile::writesInPlaceOnlyIntoItsOwnFile() {
    QFETCH(Before, before);
    QFETCH(bool, allowed);
    QFETCH(Writes, writes);
    QFETCH(QByteArray, expected);
    QFETCH(bool, inPlace);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    IniFile ini(path.toStdString());
    // This is the object's own last write, the one that entitles it to write into the file again.
    QVERIFY(ini.replaceText("[Web]\nNumber=2\nSN1=one\nSN2=two\n"));
    if (before == Before::ReplacedByAnother) {
        const QString other = dir.filePath("other");
        QVERIFY(writeFile(other, "[Web]\nNumber=2\nSN1=uno\nSN2=dos\n"));
        // The rename gives the path another inode, while the object still remembers the file it
        // wrote itself.
        fs::rename(other.toStdString(), path.toStdString());
    } else if (before == Before::RewrittenInPlaceByAnother) {
        QVERIFY(writeFile(path, "[Web]\nNumber=2\nSN1=eins\nSN2=zwei\n"));
    }
    // Taken after the other program's step, so that the comparison of inodes covers only the write
    // under test.
    struct stat old {};
    QCOMPARE(::stat(path.toUtf8().constData(), &old), 0);

    const std::vector<IniEntry> entries = entriesOf(writes);
    QVERIFY(ini.write(entries,
                      allowed ? IniFile::Placement::InPlaceAllowed : IniFile::Placement::NewFile));
    QCOMPARE(readFile(path), expected);
    struct stat now {};
    QCOMPARE(::stat(path.toUtf8().constData(), &now), 0);
    // When a new file is renamed over the old one, both exist for a moment and cannot share an
    // inode number, so equal numbers mean that the file was written in place.
    QCOMPARE(now.st_ino == old.st_ino, inPlace);
    // The cache holds what the file does.
    for (const Write& w : writes)
        QCOMPARE(shown(ini.value(w.section, w.key)), QByteArray::fromStdString(w.value));
    // A fresh object has no cache and parses the file. SN2 is not among the writes of the longer
    // row, so there this also checks a value that only moved.
    QCOMPARE(shown(IniFile(path.toStdString()).value("Web", "SN2")),
             shown(ini.value("Web", "SN2")));
}

// A change that makes the file longer, written in place on a full disk, must not stop half way:
// the file would then hold neither the old text nor the new one, and the next commit would
// take it into the store.
void TestIniFile::aGrowingWriteInPlaceOnAFullDiskLeavesTheFileAsItWas() {
    tessarind::testing::ScratchMount mount(256 * 1024);
    if (!mount.isMounted())
        QSKIP("cannot mount a small file system here");
    const fs::path path = mount.path() / "Tessarind.tmp";
    IniFile ini(path);
    // Ends a few bytes short of a page, so that the longer text needs one more.
    const std::string filler(4096 * 3 - 40, 'x');
    const std::vector<IniEntry> first{{"Web", "SN1", "a"}, {"Web", "SN2", filler}};
    QVERIFY(ini.write(first));
    const QByteArray before = readFile(QString::fromStdString(path.string()));
    // The text is the filler of 12248 bytes plus 17 bytes of header, keys and line breaks: 12265,
    // which leaves 23 bytes free in the third page of 4096.
    QVERIFY(before.size() > 4096 * 3 - 64 && before.size() < 4096 * 3);

    {
        QFile fill(QString::fromStdString((mount.path() / "fill").string()));
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, '\0');
        // Each block is flushed at once, because otherwise QFile could accept it into its buffer
        // and report success with the disk already full. The loop ends at the first block that
        // does not fit, and the file stays there to keep the space taken.
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }

    // Adds 199 bytes to the 12265, which gives 12464 and passes the 12288 bytes of three pages.
    // The write therefore needs a page that the full disk cannot give.
    const std::vector<IniEntry> longer{{"Web", "SN1", std::string(200, 'a')}};
    // The file is the object's own and writing in place is allowed, so nothing but the lack of
    // space stands against this write.
    QVERIFY(!ini.write(longer, IniFile::Placement::InPlaceAllowed));
    QVERIFY(readFile(QString::fromStdString(path.string())) == before);
    QCOMPARE(shown(IniFile(path).value("Web", "SN1")), QByteArray("a"));
}

// A working copy that exists but cannot be read (here: something that is no regular file)
// reads as empty, and a write must not replace it with what little it knows: that would
// wipe every record and, with the next commit, the store.
void TestIniFile::unreadableFileIsNeverWrittenOver() {
    QTemporaryDir dir;
    const fs::path path = dir.filePath("Tessarind.tmp").toStdString();
    IniFile file(path);
    // Fills the cache as well, so the empty answer further down shows that the object does not
    // fall back on what it knew before.
    QVERIFY(file.write("Web", "SN1", "kept"));
    fs::remove(path);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A reader
    // that did not guard against this would hang the test instead of failing it.
    QCOMPARE(::mkfifo(path.c_str(), 0600), 0);

    QCOMPARE(file.value("Web", "SN1"), std::optional<std::string>());
    QVERIFY(!file.write("Web", "SN2", "new"));
    // Renaming a new file over the path would have succeeded and left a regular file, so the type
    // of the file shows that nothing was put in its place.
    QVERIFY(fs::is_fifo(path));

    // Readable again: reads and writes work as before.
    fs::remove(path);
    // The path now names nothing at all. Unlike an unreadable file, a missing one has no records
    // to lose, so the write may create it.
    QVERIFY(file.write("Web", "SN2", "new"));
    QCOMPARE(file.value("Web", "SN2"), std::optional<std::string>("new"));
}

// Values that grow and shrink, in several sections, one at a time and in batches: what the
// writing object answers from its cache must be what a fresh reader parses from the file.
void TestIniFile::cacheMatchesTheFileAfterManyWrites() {
    QTemporaryDir dir;
    const fs::path path = dir.filePath("Tessarind.tmp").toStdString();
    IniFile writer(path);
    const std::vector<std::string> sections{"General", "Web", "Email"};
    std::vector<std::string> keys;
    for (int n = 1; n <= 6; ++n)
        keys.push_back("SN" + std::to_string(n));
    // Gives all 18 keys a value first, so that the rounds below change existing lines and move the
    // ones behind them.
    for (const std::string& section : sections)
        for (const std::string& key : keys)
            QVERIFY(writer.write(section, key, "initial"));

    unsigned seed = 7;
    // A fixed seed makes a failing run repeatable. Unsigned arithmetic wraps by definition, so the
    // overflow is harmless: from 7 the first result is 3429651764 with a 32-bit unsigned, and
    // modulo 3 that picks section 2, Email.
    const auto next = [&seed] { return seed = seed * 1103515245U + 12345U; };
    for (int round = 0; round < 60; ++round) {
        std::vector<IniEntry> batch;
        // Rounds 0, 1 and 2 make batches of one, two and three entries, then it starts over. A
        // batch may name the same key twice.
        for (int i = 0; i < 1 + round % 3; ++i) {
            const std::string& section = sections[next() % sections.size()];
            const std::string& key = keys[next() % keys.size()];
            // Lengths run from 0 to 39, so empty values occur too. The letter changes with the
            // round, from 'a' in round 0 to 'z' in round 25 and back to 'a', which makes a value
            // left from an earlier round easy to spot.
            batch.push_back({section, key, std::string(next() % 40, char('a' + round % 26))});
        }
        QVERIFY(writer.write(batch));
        // A new reader in each round has nothing cached. All 18 keys are compared, not only those
        // just written, because a wrong position in the cache would show in the lines that moved.
        const IniFile reader(path);
        for (const std::string& section : sections)
            for (const std::string& key : keys)
                QCOMPARE(writer.value(section, key), reader.value(section, key));
    }
}

// The working copy may come from a store written by other tools: CRLF line ends, a missing
// final line break, blanks around names, repeated sections and keys.
void TestIniFile::readsFilesWrittenElsewhere_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("keyReadBefore"); // in the same section; empty: none

    QTest::newRow("CRLF line end is not part of the value")
        << QByteArray("[Web]\r\nSN1=abc\r\n") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray("abc") << QByteArray();
    QTest::newRow("a lone CR ends a line")
        << QByteArray("[Web]\nSN1=a\rSN2=b\n") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray("a") << QByteArray();
    QTest::newRow("CR-only line ends: a store that has a user")
        << QByteArray("[General]\rUName=Ann\rPWord=pw\r[Web]\rNumber=0\r") << QByteArray("General")
        << QByteArray("PWord") << QByteArray("pw") << QByteArray();
    // After pw the LF ends the line and the CR ends an empty one, so [Web] still begins a line of
    // its own. The last line has no line end at all.
    QTest::newRow("mixed line ends")
        << QByteArray("[General]\r\nUName=Ann\rPWord=pw\n\r[Web]\r\nNumber=3") << QByteArray("Web")
        << QByteArray("Number") << QByteArray("3") << QByteArray("");
    QTest::newRow("last line without a line break")
        << QByteArray("[Web]\nSN1=abc") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray("abc") << QByteArray();
    QTest::newRow("blanks around names are not part of them, blanks in values are")
        << QByteArray("  [ Web ]  \n \tSN1 \t= x \n") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray(" x ") << QByteArray();
    QTest::newRow("the first of two equal sections counts")
        << QByteArray("[Web]\nSN1=first\n[web]\nSN1=second\nSN2=other\n") << QByteArray("Web")
        << QByteArray("SN1") << QByteArray("first") << QByteArray();
    // Follows from the first section counting: SN2 is in the file, but only under the second
    // [web], so it is missing for the reader.
    QTest::newRow("keys of a repeated section are not looked at")
        << QByteArray("[Web]\nSN1=first\n[web]\nSN2=other\n") << QByteArray("Web")
        << QByteArray("SN2") << kMissing << QByteArray();
    QTest::newRow("the first of two equal keys counts")
        << QByteArray("[Web]\nSN1=first\nsn1=second\n") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray("first") << QByteArray();
    QTest::newRow("a key before any section belongs to none")
        << QByteArray("SN1=loose\n[Web]\n") << QByteArray("Web") << QByteArray("SN1") << kMissing
        << QByteArray();
    // Neither the text line nor the blank one ends the section; SN1 after them still belongs to
    // Web.
    QTest::newRow("lines without '=' are skipped")
        << QByteArray("[Web]\nnot a key\n\nSN1=abc\n") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray("abc") << QByteArray();
    // If the three bytes were kept, the first line would not start with '[', and SN1 would count
    // as a key before any section.
    QTest::newRow("UTF-8 byte order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[Web]\nSN1=abc\n") << QByteArray("Web") << QByteArray("SN1")
        << QByteArray("abc") << QByteArray();
    // SN2 is read first. A lookup that simply went on from there would meet sn1=second next and
    // answer with the wrong one of the two.
    QTest::newRow("reading in file order never lands on a repeated key")
        << QByteArray("[Web]\nSN1=first\nSN2=two\nsn1=second\n") << QByteArray("Web")
        << QByteArray("SN1") << QByteArray("first") << QByteArray("SN2");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("Web") << QByteArray("SN1")
                                << kMissing << QByteArray();
}

void TestIniFile::readsFilesWrittenElsewhere() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, keyReadBefore);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    QVERIFY(writeFile(path, content));
    const IniFile ini(path.toStdString());
    // The answer is dropped on purpose: the call only moves the object on to where a reader going
    // through the file would be.
    if (!keyReadBefore.isEmpty())
        ini.value(section.toStdString(), keyReadBefore.toStdString());
    QCOMPARE(shown(ini.value(section.toStdString(), key.toStdString())), expected);
}

// Writes as one batch: the exact file afterwards.
void TestIniFile::writeKeepsLayout_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QByteArray>("after");

    // SN2 goes right behind SN1 and not to the end of the section, so the note stays the last line
    // before [Misc].
    QTest::newRow("CRLF file stays CRLF, new key after the section's last key")
        << QByteArray("[Web]\r\nSN1=old\r\n; note\r\n[Misc]\r\n")
        << Writes{{"Web", "SN1", "new"}, {"Web", "SN2", "two"}}
        << QByteArray("[Web]\r\nSN1=new\r\nSN2=two\r\n; note\r\n[Misc]\r\n");
    QTest::newRow("last line without a line break")
        << QByteArray("[Web]\nSN1=a") << Writes{{"Web", "SN1", "z"}, {"Web", "SN2", "b"}}
        << QByteArray("[Web]\nSN1=z\nSN2=b\n");
    // The CR line ends already there are kept, and only the added line ends in LF. The mix is
    // readable, since either character ends a line.
    QTest::newRow("CR-only file: a new key gets a line of its own")
        << QByteArray("[Web]\rSN1=a\r[Misc]\r") << Writes{{"Web", "SN1", "z"}, {"Web", "SN2", "b"}}
        << QByteArray("[Web]\rSN1=z\rSN2=b\n[Misc]\r");
    // Found by the fuzzer: a CR that ends the file ends its last line, and no more.
    QTest::newRow("CR-only file: a key appended to the last section")
        << QByteArray("rd=pw\r[Web]\rNumb\x01ZwN=[2\r") << Writes{{"Web", "SN1", "v"}}
        << QByteArray("rd=pw\r[Web]\rNumb\x01ZwN=[2\rSN1=v\n");
    QTest::newRow("new key stays before the blank line that ends its section")
        << QByteArray("[General]\nUName=ann\n\n[Web]\nNumber=0\n")
        << Writes{{"General", "PWord", "pw"}}
        << QByteArray("[General]\nUName=ann\nPWord=pw\n\n[Web]\nNumber=0\n");
    QTest::newRow("section without keys gets its first key under the header")
        << QByteArray("[Web]\n[Email]\nNumber=1\n") << Writes{{"Web", "Number", "0"}}
        << QByteArray("[Web]\nNumber=0\n[Email]\nNumber=1\n");
    // Readers look only at the first of the two sections, so SN2 under [WEB] would never be found
    // again.
    QTest::newRow("new key goes to the first of two equal sections")
        << QByteArray("[Web]\nSN1=a\n[Email]\n[WEB]\nSN9=z\n") << Writes{{"web", "SN2", "b"}}
        << QByteArray("[Web]\nSN1=a\nSN2=b\n[Email]\n[WEB]\nSN9=z\n");
    // Six writes give four lines. Number keeps the place and spelling of its first mention but
    // takes the later value 2, and the sections stand in the order in which the batch first names
    // them.
    QTest::newRow("a key written twice in a batch lands once, with its last value")
        << QByteArray()
        << Writes{{"Web", "Number", "1"}, {"Web", "SN1", "a"},      {"Misc", "Number", "0"},
                  {"web", "NUMBER", "2"}, {"Email", "Number", "0"}, {"MISC", "number", "3"}}
        << QByteArray("[Web]\nNumber=2\nSN1=a\n[Misc]\nNumber=3\n[Email]\nNumber=0\n");
    // SN1 gets b and then c through "sn1", so the file shows SN1=c in its old spelling. The two
    // new keys each go to the end of their own section, though the batch switches between
    // sections.
    QTest::newRow("batch mixing replacements and appends in several sections")
        << QByteArray("[Web]\nNumber=2\nSN1=a\nSN2=b\n[Email]\nNumber=1\nSN1=m\n")
        << Writes{{"Web", "SN1", "b"},   {"Web", "SN2", ""}, {"Web", "Number", "1"},
                  {"Email", "SN2", "n"}, {"Web", "SN3", ""}, {"Email", "Number", "2"},
                  {"web", "sn1", "c"}}
        << QByteArray("[Web]\nNumber=1\nSN1=c\nSN2=\nSN3=\n[Email]\nNumber=2\nSN1=m\nSN2=n\n");
}

void TestIniFile::writeKeepsLayout() {
    QFETCH(QByteArray, before);
    QFETCH(Writes, writes);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    // A null array means that no file exists before the write, which is not the same as an empty
    // file.
    if (!before.isNull())
        QVERIFY(writeFile(path, before));
    IniFile ini(path.toStdString());
    const std::vector<IniEntry> entries = entriesOf(writes);
    QVERIFY(ini.write(entries));
    QCOMPARE(readFile(path), after);
}

// A name that could not be read back as written is refused, and the whole batch with it.
void TestIniFile::badNamesWriteNothing_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");

    // Blanks around a name are not part of it, so this key is empty once read.
    QTest::newRow("empty key") << QByteArray("Web") << QByteArray(" ");
    // The line would be SN=1=x and read back as the key SN with the value 1=x.
    QTest::newRow("'=' in a key") << QByteArray("Web") << QByteArray("SN=1");
    QTest::newRow("key that opens a section") << QByteArray("Web") << QByteArray("[SN1");
    // Would become two lines, SN1 without a value and PW1=x, so the batch could plant a key nobody
    // asked for.
    QTest::newRow("line break in a key") << QByteArray("Web") << QByteArray("SN1\nPW1");
    QTest::newRow("']' in a section") << QByteArray("We]b") << QByteArray("SN1");
    QTest::newRow("line break in a section") << QByteArray("Web\n[Misc") << QByteArray("SN1");
}

void TestIniFile::badNamesWriteNothing() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    const QByteArray before("[Web]\nSN1=a\n");
    QVERIFY(writeFile(path, before));
    IniFile ini(path.toStdString());
    QVERIFY(!ini.write(section.toStdString(), key.toStdString(), "x"));
    // The first entry is good and the second is not. If entries were applied one by one, SN2 would
    // already be in the file when the bad name turned up.
    const std::vector<IniEntry> entries{{"Web", "SN2", "b"},
                                        {section.toStdString(), key.toStdString(), "x"}};
    QVERIFY(!ini.write(entries));
    QCOMPARE(readFile(path), before);
}

// The cache must never hide a change made by someone else, not even one that keeps the size.
void TestIniFile::seesChangesByAnotherWriter_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("created") << Change::Created << QByteArray("new");
    QTest::newRow("replaced by rename, same size and time")
        << Change::ReplacedSameSize << QByteArray("bbbb");
    QTest::newRow("rewritten in place, same size")
        << Change::RewrittenInPlaceSameSize << QByteArray("cccc");
    QTest::newRow("rewritten longer, time kept") << Change::Grown << QByteArray("a longer value");
    QTest::newRow("written through a hard link in another folder")
        << Change::WrittenThroughOtherName << QByteArray("linked");
    QTest::newRow("removed") << Change::Removed << kMissing;
}

void TestIniFile::seesChangesByAnotherWriter() {
    QFETCH(Change, change);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    IniFile ini(path.toStdString());
    // For a file still to be created, the object first has to learn that there is none, so that
    // the later answer cannot come from a first look.
    if (change == Change::Created) {
        QCOMPARE(shown(ini.value("Web", "SN1")), kMissing);
    } else {
        QVERIFY(ini.write("Web", "SN1", "aaaa"));
        QCOMPARE(shown(ini.value("Web", "SN1")), QByteArray("aaaa"));
    }

    switch (change) {
    case Change::Created:
        QVERIFY(writeFile(path, "[Web]\nSN1=new\n"));
        break;
    case Change::ReplacedSameSize: {
        // Same size and, to the nanosecond, the same modification time: only the file
        // itself (its inode) differs.
        const QString other = dir.filePath("other");
        QVERIFY(writeFile(other, "[Web]\nSN1=bbbb\n"));
        fs::last_write_time(other.toStdString(), fs::last_write_time(path.toStdString()));
        fs::rename(other.toStdString(), path.toStdString());
        break;
    }
    case Change::RewrittenInPlaceSameSize: {
        // Same inode, same size: only the modification time tells. Clocks may not tick
        // between two writes this close together, so the test moves the time on itself.
        const QDateTime before = QFileInfo(path).lastModified();
        QFile file(path);
        // Opens without truncating, so the inode stays and 15 bytes go over 15: six for the header
        // line and nine for the key.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write("[Web]\nSN1=cccc\n"), qint64(15));
        QVERIFY(file.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(QFileInfo(path).size(), qint64(15));
        break;
    }
    case Change::Grown: {
        // In place, keeping the old modification time (as a copy that keeps times does):
        // only the size differs.
        const auto before = fs::last_write_time(path.toStdString());
        // The write moves the modification time, so the old one can only be put back afterwards.
        QVERIFY(writeFile(path, "[Web]\nSN1=a longer value\n"));
        fs::last_write_time(path.toStdString(), before);
        break;
    }
    // The link is a second name for the same inode. Writing through it changes nothing in the
    // folder of the path, so watching that folder alone would miss it.
    case Change::WrittenThroughOtherName: {
        QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
        const QString link = dir.filePath("elsewhere/link");
        fs::create_hard_link(path.toStdString(), link.toStdString());
        QVERIFY(writeFile(link, "[Web]\nSN1=linked\n"));
        break;
    }
    case Change::Removed:
        QVERIFY(QFile::remove(path));
        break;
    }
    QCOMPARE(shown(ini.value("Web", "SN1")), expected);
}

// The program folder moved away and a new one put in its place: the file the path names now
// counts, and so do later changes to it.
void TestIniFile::seesChangesAfterItsFolderWasReplaced() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir parent(dir.path());
    QVERIFY(parent.mkdir("program"));
    const QString path = dir.filePath("program/Tessarind.tmp");
    IniFile ini(path.toStdString());
    QVERIFY(ini.write("Web", "SN1", "old folder"));
    QCOMPARE(shown(ini.value("Web", "SN1")), QByteArray("old folder"));

    // The old file lives on under the new folder name with its old text. An object that held on to
    // that file or folder would go on answering "old folder".
    QVERIFY(parent.rename("program", "moved away"));
    QVERIFY(parent.mkdir("program"));
    QVERIFY(writeFile(path, "[Web]\nSN1=new folder\n"));
    QCOMPARE(shown(ini.value("Web", "SN1")), QByteArray("new folder"));

    // Only the folder can tell that a missing file came back.
    QVERIFY(QFile::remove(path));
    // Asked while the file is gone, so that the object has to notice its return and not just a
    // change in a file it knows.
    QCOMPARE(shown(ini.value("Web", "SN1")), kMissing);
    QVERIFY(writeFile(path, "[Web]\nSN1=back again\n"));
    QCOMPARE(shown(ini.value("Web", "SN1")), QByteArray("back again"));
}

// A write that cannot complete returns false and leaves the file, and what the same object
// reads, as they were. No half-written temporary file stays behind.
void TestIniFile::failedWriteKeepsOldFile_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("batch");

    QTest::newRow("temporary name taken by a folder") << Fault::TemporaryNameTaken << false;
    QTest::newRow("disk full: short write") << Fault::DiskFull << false;
    QTest::newRow("disk full: short write of a batch") << Fault::DiskFull << true;
    QTest::newRow("read-only file system") << Fault::ReadOnlyFileSystem << false;
    QTest::newRow("folder missing") << Fault::FolderMissing << false;
}

void TestIniFile::failedWriteKeepsOldFile() {
    QFETCH(Fault, fault);
    QFETCH(bool, batch);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.path();
    std::optional<tessarind::testing::ScratchMount> mount;
    if (fault == Fault::DiskFull || fault == Fault::ReadOnlyFileSystem) {
        // 64 KiB holds the short first text easily, but not the 256 KiB value written later.
        mount.emplace(64 * 1024);
        if (!mount->isMounted())
            QSKIP("cannot mount a small file system here");
        folder = QString::fromStdString(mount->path().string());
    }
    const QString path =
        folder + (fault == Fault::FolderMissing ? "/gone/Tessarind.tmp" : "/Tessarind.tmp");
    // These checks rest on the new text being written to this name before it is renamed. If
    // IniFile used another name, the folder put here would block nothing.
    const QString pending = path + ".new";
    IniFile ini(path.toStdString());
    QByteArray before;
    if (fault != Fault::FolderMissing) {
        // Comes before the obstacle is set up, so there is an old text on disk and in the cache
        // that the failed write could damage.
        QVERIFY(ini.write("Web", "SN1", "old"));
        before = readFile(path);
        QCOMPARE(before, QByteArray("[Web]\nSN1=old\n"));
    }
    if (fault == Fault::TemporaryNameTaken)
        QVERIFY(QDir().mkdir(pending));
    if (fault == Fault::ReadOnlyFileSystem)
        QVERIFY(mount->setReadOnly(true));

    // Four times what the small file system holds.
    const std::string big(256 * 1024, 'n');
    bool written = true;
    if (batch) {
        // SN2 alone would fit on the disk, but it has to fail along with SN1, because a batch
        // lands whole or not at all.
        const std::vector<IniEntry> entries{{"Web", "SN1", big}, {"Web", "SN2", "new"}};
        written = ini.write(entries);
    } else {
        written = ini.write("Web", "SN1", big);
    }
    QVERIFY(!written);

    // There was never an old file in this case, so "as before" means that there is still no file
    // and no value.
    if (fault == Fault::FolderMissing) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(shown(ini.value("Web", "SN1")), kMissing);
    } else {
        QCOMPARE(readFile(path), before);
        // Asks the same object again: its cache must not have taken over the new value before the
        // write was known to have succeeded.
        QCOMPARE(shown(ini.value("Web", "SN1")), QByteArray("old"));
        QCOMPARE(shown(ini.value("Web", "SN2")), kMissing);
    }
    // Asks for a regular file and not for mere existence, since in the row with the taken name a
    // folder stands here and may stay.
    QVERIFY(!QFileInfo(pending).isFile());
}

// Owner-only whatever was there before: the mode given to open() does not apply to a file
// that already exists, and a rename keeps the mode of the file renamed.
void TestIniFile::createsOwnerOnlyFiles_data() {
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<bool>("staleTemporaryFile");

    QTest::newRow("new file") << false << false;
    QTest::newRow("over a readable old file") << true << false;
    QTest::newRow("over a readable temporary file left behind") << false << true;
}

void TestIniFile::createsOwnerOnlyFiles() {
    QFETCH(bool, oldFile);
    QFETCH(bool, staleTemporaryFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Tessarind.tmp");
    const QString pending = path + ".new";
    // Mode 0644: the group and others can read it, which is what must not carry over to the new
    // file.
    constexpr auto readable = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::others_read;
    if (oldFile) {
        QVERIFY(writeFile(path, "[Web]\nSN1=a\n"));
        fs::permissions(path.toStdString(), readable);
    }
    if (staleTemporaryFile) {
        // Longer than the text to come, so a temporary file that was opened without being emptied
        // would leave some of this behind the new line.
        QVERIFY(writeFile(pending, "[Web]\nSN1=leftover text of an earlier run\n"));
        fs::permissions(pending.toStdString(), readable);
    }

    IniFile ini(path.toStdString());
    QVERIFY(ini.write("Web", "SN1", "b"));
    // Compares the whole mode, so a missing owner bit fails just as an extra bit for the group or
    // others does.
    QCOMPARE(static_cast<int>(fs::status(path.toStdString()).permissions()), 0600);
    QCOMPARE(readFile(path), QByteArray("[Web]\nSN1=b\n"));
    QVERIFY(!QFileInfo::exists(pending));
}

// Runs the slots with a core application and no GUI, so no display is needed. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
