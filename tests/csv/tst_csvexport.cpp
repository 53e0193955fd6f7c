// The export file: its exact bytes, owner-only whatever was there before, whole or not at
// all, and never over one of the program's own files.
#include "csv/CsvExport.h"
#include "platform/FileCalls.h"
#include "support/FileChecks.h"
#include "support/OpenStore.h"
#include "support/ScratchMount.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace tessarind;
using testing::OpenStore;

namespace {

// Four records, so an export of this store counts 4: the second web site is blank throughout and
// still gets its row. The values hold quotes, a comma, an equals sign, and a letter outside ASCII
// between blanks, which have to come through unchanged apart from the doubled quotes.
const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Misc]\nNumber=1\nMN1=Locker\nIn1=12\nMI1=\nMIn1=\nInf1=x\nNC1=c\n"
                           "[Web]\nNumber=2\nSN1=Bank \"A\"\nSA1=https://b.example\nUN1=ann\n"
                           "PW1=p,w=\nNC1= é \nSN2=\nSA2=\nUN2=\nPW2=\nNC2=\n"
                           "[Email]\nNumber=1\nSN1=Mail\nPO1=pop\nSM1=smtp\nUN1=u\nPW1=q\nNC1=n\n";

// Web sites first, then e-mail, then miscellaneous, whatever the order of the sections.
// TOTP, Icon and the two dates stay empty.
const std::string kExported =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
    "\"Last Modified\",\"Created\",\"POP3 server\",\"SMTP server\",\"Info 1\",\"Info 2\","
    "\"Info 3\",\"Info 4\"\n"
    "\"Web sites\",\"Bank \"\"A\"\"\",\"ann\",\"p,w=\",\"https://b.example\",\" é \",\"\",\"\","
    "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
    "\"Web sites\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
    "\"E-mail\",\"Mail\",\"u\",\"q\",\"\",\"n\",\"\",\"\",\"\",\"\",\"pop\",\"smtp\",\"\",\"\","
    "\"\",\"\"\n"
    "\"Miscellaneous\",\"Locker\",\"\",\"\",\"\",\"c\",\"\",\"\",\"\",\"\",\"\",\"\",\"12\",\"\","
    "\"\",\"x\"\n";

} // namespace

// exportToFile is given the open profile, the program's folder, whose files it must not replace,
// and the target; it answers with an outcome and a count of records. The test of doubled quotes
// asks exportText for the text alone, with no file. Each test opens a store of its own.
class TestCsvExport : public QObject {
    Q_OBJECT
private slots:
    void fileHoldsExactlyTheRecords_data();
    void fileHoldsExactlyTheRecords();
    void largeExportIsWrittenWhole();
    void failedWriteKeepsTheFileThere();
    void aWriteFailingPartWayLeavesTheFileAsItWas_data();
    void aWriteFailingPartWayLeavesTheFileAsItWas();
    void quotesAreDoubledWherever_data();
    void quotesAreDoubledWherever();
    void programFilesAreNeverReplaced_data();
    void programFilesAreNeverReplaced();
    void secondNamesOfTheSetAreRefused_data();
    void secondNamesOfTheSetAreRefused();
    void refusedExportsLeaveTheFileAsItWas_data();
    void refusedExportsLeaveTheFileAsItWas();
    void failedFolderFlushStillCountsAsWritten();
};

void TestCsvExport::fileHoldsExactlyTheRecords_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("new file") << false;
    QTest::newRow("over a readable file") << true;
}

void TestCsvExport::fileHoldsExactlyTheRecords() {
    QFETCH(bool, fileThere);
    OpenStore open(kStore);
    QVERIFY(open.isOpen());
    QTemporaryDir elsewhere;
    const std::filesystem::path file =
        std::filesystem::path(elsewhere.path().toStdString()) / "records.csv";
    if (fileThere) {
        // The old file is empty, and group and others may read it. Its 0644 is set after the copy,
        // so the 0600 found below shows that the old file's rights were not carried over.
        open.folder().write("unused", "");
        std::filesystem::copy_file(open.folder().file("unused"), file);
        std::filesystem::permissions(file, std::filesystem::perms(0644));
    }
    const csv::ExportResult result =
        csv::exportToFile(open.session().profile(), open.folder().path(), file);
    QCOMPARE(result.outcome, csv::ExportOutcome::Written);
    QCOMPARE(result.records, 4);
    QCOMPARE(testing::modeOf(file), 0600U);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    QCOMPARE(bytes, kExported);
    // Nothing but the file itself was left in its folder.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"records.csv"});
}

namespace {

// A store of `records` web sites, every title with quotes, and the rows its export holds for
// them after the header.
struct ManyWebSites {
    std::string store;
    std::string rows;
};
// Builds input and expected output from the same numbers, so the two cannot drift apart. Record 7
// has the title Site "7" in the store and "Site ""7""" in its row; the address, second in the
// store, comes fifth in the row, and ten empty fields bring the row to sixteen.
ManyWebSites manyWebSites(int records) {
    ManyWebSites many{
        "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=" + std::to_string(records) + "\n", {}};
    for (int n = 1; n <= records; ++n) {
        const std::string id = std::to_string(n);
        many.store += "SN" + id + "=Site \"" + id + "\"\nSA" + id + "=https://" + id +
                      ".example\nUN" + id + "=user" + id + "\nPW" + id + "=pw," + id + "\nNC" + id +
                      "=note " + id + "\n";
        many.rows += "\"Web sites\",\"Site \"\"" + id + "\"\"\",\"user" + id + "\",\"pw," + id +
                     "\",\"https://" + id + ".example\",\"note " + id +
                     "\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n";
    }
    return many;
}

// A file that cannot be opened reads as an empty text, so the callers' comparisons fail on it, as
// they expect something else.
std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

void TestCsvExport::largeExportIsWrittenWhole() {
    // Far more than the export makes at a time, so that the file is written in several
    // pieces: each must land after the one before, none twice, none lost.
    constexpr int kRecords = 6000;
    // A row with a four-digit number is 114 bytes long, and 6000 records come to some 678,000
    // bytes, above the 512 KiB asked for below.
    const ManyWebSites many = manyWebSites(kRecords);
    OpenStore open(many.store);
    QVERIFY(open.isOpen());
    QTemporaryDir elsewhere;
    const std::filesystem::path file =
        std::filesystem::path(elsewhere.path().toStdString()) / "records.csv";
    const csv::ExportResult result =
        csv::exportToFile(open.session().profile(), open.folder().path(), file);
    QCOMPARE(result.outcome, csv::ExportOutcome::Written);
    QCOMPARE(result.records, kRecords);
    const std::string bytes = contentsOf(file);
    QVERIFY(bytes.size() > 512 * 1024);
    // The header is the first line of kExported, line end included, and is put before the
    // generated rows.
    QVERIFY(bytes == kExported.substr(0, kExported.find('\n') + 1) + many.rows);
}

void TestCsvExport::aWriteFailingPartWayLeavesTheFileAsItWas_data() {
    // The disk fills up in the first piece the export writes, or in a later one.
    QTest::addColumn<int>("diskBytes");
    QTest::newRow("in the first piece") << 64 * 1024;
    // 640 KiB is 655,360 bytes: less than the 678,000 or so that the export needs, so the disk
    // still fills up, but late.
    QTest::newRow("in a later piece") << 640 * 1024;
}

void TestCsvExport::aWriteFailingPartWayLeavesTheFileAsItWas() {
    QFETCH(int, diskBytes);
    testing::ScratchMount disk(static_cast<std::size_t>(diskBytes));
    if (!disk.isMounted())
        QSKIP("no small file system can be mounted here");
    OpenStore open(manyWebSites(6000).store);
    QVERIFY(open.isOpen());
    {
        // The inner scope closes the stream, so the three bytes are in the file before the export
        // starts.
        std::ofstream old(disk.path() / "records.csv", std::ios::binary);
        old << "old";
    }
    const csv::ExportResult result = csv::exportToFile(
        open.session().profile(), open.folder().path(), disk.path() / "records.csv");
    QCOMPARE(result.outcome, csv::ExportOutcome::WriteFailed);
    QCOMPARE(contentsOf(disk.path() / "records.csv"), std::string("old"));
    // The target alone may be left: a half-written file under another name would take up the small
    // disk and keep records there.
    QCOMPARE(QDir(QString::fromStdString(disk.path().string()))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"records.csv"});
}

void TestCsvExport::quotesAreDoubledWherever_data() {
    // Short values go over eight bytes at a time: a quote in the first word, a later one, or
    // the bytes after the last whole word.
    QTest::addColumn<QString>("title");
    // The title as the row must hold it, with the quotes around it included.
    QTest::addColumn<QString>("field");
    QTest::newRow("a quote alone") << "\""
                                   << "\"\"\"\"";
    // The quote is byte 3 of 11, inside the first eight.
    QTest::newRow("in the first word") << "ab\"cdefghij"
                                       << "\"ab\"\"cdefghij\"";
    // The quote is byte 11 of 18: the first eight bytes have none, the second eight do.
    QTest::newRow("in a later word") << "abcdefghij\"klmnopq"
                                     << "\"abcdefghij\"\"klmnopq\"";
    // Eight letters fill one word, and the quote is the ninth byte, left over on its own.
    QTest::newRow("after the last whole word") << "abcdefgh\""
                                               << "\"abcdefgh\"\"\"";
    QTest::newRow("words without one") << "abcdefghijklmnop"
                                       << "\"abcdefghijklmnop\"";
    // The field grows the most it can: 255 quotes become 510, and the two around them make 512.
    QTest::newRow("every byte one") << QString(255, '"') << "\"" + QString(510, '"') + "\"";
}

void TestCsvExport::quotesAreDoubledWherever() {
    QFETCH(QString, title);
    QFETCH(QString, field);
    // Only the title and the user name are given. The rest of the row's sixteen fields must come
    // out empty: thirteen after ann.
    OpenStore open("[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=" + title.toStdString() +
                   "\nUN1=ann\n");
    QVERIFY(open.isOpen());
    const std::optional<csv::ExportedRecords> exported = csv::exportText(open.session().profile());
    QVERIFY(exported);
    const std::string& text = exported->text;
    const std::string row = text.substr(text.find('\n') + 1);
    QCOMPARE(QString::fromStdString(row),
             "\"Web sites\"," + field +
                 ",\"ann\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n");
}

void TestCsvExport::failedWriteKeepsTheFileThere() {
    // A folder of that name cannot be replaced by a file, root or not.
    OpenStore open(kStore);
    QTemporaryDir elsewhere;
    const std::filesystem::path folder(elsewhere.path().toStdString());
    std::filesystem::create_directory(folder / "records.csv");
    open.folder().write("unused", "old");
    // Makes the folder hold something, so that an export which cleared it away to make room would
    // be found out.
    std::filesystem::copy_file(open.folder().file("unused"), folder / "records.csv" / "inside");
    const csv::ExportResult result =
        csv::exportToFile(open.session().profile(), open.folder().path(), folder / "records.csv");
    QCOMPARE(result.outcome, csv::ExportOutcome::WriteFailed);
    QVERIFY(std::filesystem::is_directory(folder / "records.csv"));
    QVERIFY(std::filesystem::exists(folder / "records.csv" / "inside"));
    // The half-way file is gone too.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"records.csv"});
}

void TestCsvExport::programFilesAreNeverReplaced_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("store") << "Tessarind.ini";
    QTest::newRow("working copy") << "Tessarind.tmp";
    QTest::newRow("running encryptor") << "Varnox.exe";
    QTest::newRow("by a path with ..") << "sub/../Tessarind.ini";
}

void TestCsvExport::programFilesAreNeverReplaced() {
    QFETCH(QString, name);
    OpenStore open(kStore);
    // For the path with ..: sub must exist for the system to follow sub/.. back to the folder. The
    // other rows do not use it.
    std::filesystem::create_directory(open.folder().file("sub"));
    // Both files are kept as bytes before the export. The outcome alone would not show a file that
    // was replaced and then reported as refused.
    const std::string store = open.folder().read("Tessarind.ini");
    const std::string workingCopy = open.workingCopy();
    const csv::ExportResult result = csv::exportToFile(
        open.session().profile(), open.folder().path(), open.folder().file(name.toStdString()));
    QCOMPARE(result.outcome, csv::ExportOutcome::ProgramFile);
    QVERIFY(open.folder().read("Tessarind.ini") == store);
    QVERIFY(open.workingCopy() == workingCopy);
}

// The same files under other names: the folder through a symbolic link or a bind mount, a
// file of the set through a hard link, a name in other case (the same file on a disk that
// ignores case, which the test cannot make: so any such name in the folder is refused).
void TestCsvExport::secondNamesOfTheSetAreRefused_data() {
    QTest::addColumn<QString>("via"); // how the program folder is reached
    QTest::addColumn<QString>("name");
    // An empty via reaches the file straight in the program folder, so in these rows the name
    // alone has to give it away.
    QTest::newRow("store in other case") << ""
                                         << "tessarind.INI";
    QTest::newRow("working copy in other case") << ""
                                                << "TESSARIND.TMP";
    QTest::newRow("encryptor in other case") << ""
                                             << "varnox.EXE";
    QTest::newRow("program in other case") << ""
                                           << "tessarind";
    QTest::newRow("encryptor with the trailing dot a FAT disk drops") << ""
                                                                      << "Tessarind.dat.";
    QTest::newRow("store with trailing blanks and dots") << ""
                                                         << "tessarind.ini. .";
    QTest::newRow("the next start's notice") << ""
                                             << "Tessarind.note";
    QTest::newRow("the store's pending replacement") << ""
                                                     << "Tessarind.ini.new";
    QTest::newRow("the working copy's pending replacement, through a linked folder")
        << "link"
        << "tessarind.TMP.new";
    // Here the name is exact and the folder is what differs: the two paths do not match as text,
    // though they lead to one file.
    QTest::newRow("store through a linked folder") << "link"
                                                   << "Tessarind.ini";
    QTest::newRow("store through a bind mount") << "bind"
                                                << "Tessarind.ini";
    QTest::newRow("store in other case through a bind mount") << "bind"
                                                              << "TESSARIND.ini";
    // The name stays empty, as the test picks one that resembles none of the program's: only the
    // file itself is shared.
    QTest::newRow("hard link to the store elsewhere") << "hard link"
                                                      << "";
}

void TestCsvExport::secondNamesOfTheSetAreRefused() {
    QFETCH(QString, via);
    QFETCH(QString, name);
    OpenStore open(kStore);
    QVERIFY(open.isOpen());
    QTemporaryDir elsewhere;
    const std::filesystem::path other(elsewhere.path().toStdString());
    std::filesystem::path target = open.folder().path() / name.toStdString();
    // Declared outside the branches so that the mount lasts until the test ends, and after
    // elsewhere so that it goes first: objects are destroyed in reverse order.
    std::optional<testing::BindMount> bind;
    if (via == "link") {
        std::filesystem::create_directory_symlink(open.folder().path(), other / "program");
        target = other / "program" / name.toStdString();
    } else if (via == "bind") {
        // The program folder is mounted over the temporary one, so other / name is now the
        // program's own file, with no link in the path to resolve.
        bind.emplace(open.folder().path(), other);
        if (!bind->isMounted())
            QSKIP("a bind mount needs root or a user namespace");
        target = other / name.toStdString();
    } else if (via == "hard link") {
        target = other / "records.csv";
        // A hard link cannot cross file systems, so both folders have to lie on the same one;
        // create_hard_link throws otherwise.
        std::filesystem::create_hard_link(open.folder().file("Tessarind.ini"), target);
    }
    const std::string store = open.folder().read("Tessarind.ini");
    const std::string workingCopy = open.workingCopy();
    // Listed after the links are set up and before the export, so that a file the refusal left
    // behind in the program folder would show.
    const QStringList entries = open.folder().entries();
    const csv::ExportResult result =
        csv::exportToFile(open.session().profile(), open.folder().path(), target);
    QCOMPARE(result.outcome, csv::ExportOutcome::ProgramFile);
    QVERIFY(open.folder().read("Tessarind.ini") == store);
    QVERIFY(open.workingCopy() == workingCopy);
    QCOMPARE(open.folder().entries(), entries);
}

void TestCsvExport::refusedExportsLeaveTheFileAsItWas_data() {
    QTest::addColumn<bool>("locked");
    // The outcome travels through the table as an int, and the test casts the export's result the
    // same way to compare.
    QTest::addColumn<int>("outcome");
    // A missing working copy reads as empty: a header alone over the user's file.
    QTest::newRow("records locked away") << true << static_cast<int>(csv::ExportOutcome::NoRecords);
    // The program folder cannot be resolved, so no name can be told apart from its files.
    QTest::newRow("program folder through a symbolic link loop")
        << false << static_cast<int>(csv::ExportOutcome::WriteFailed);
}

void TestCsvExport::refusedExportsLeaveTheFileAsItWas() {
    QFETCH(bool, locked);
    QFETCH(int, outcome);
    OpenStore open(kStore);
    QVERIFY(open.isOpen());
    QTemporaryDir elsewhere;
    const std::filesystem::path folder(elsewhere.path().toStdString());
    const std::filesystem::path file = folder / "records.csv";
    std::ofstream(file, std::ios::binary) << "mine\n";
    std::filesystem::path programFolder = open.folder().path();
    if (locked) {
        QVERIFY(open.session().lock());
    } else {
        // The link names itself, so following it does not end and the system gives up with an
        // error. A path through it, such as loop/program, cannot be resolved.
        std::filesystem::create_symlink("loop", folder / "loop");
        programFolder = folder / "loop" / "program";
    }
    const csv::ExportResult result =
        csv::exportToFile(open.session().profile(), programFolder, file);
    QCOMPARE(static_cast<int>(result.outcome), outcome);
    std::ifstream in(file, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("mine\n"));
    // QDir::Files leaves out the loop link, which leads to no file, so the same expected list
    // serves both rows.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::Files),
             QStringList{"records.csv"});
}

void TestCsvExport::failedFolderFlushStillCountsAsWritten() {
    // Once the file is renamed into place only the folder's flush is left: when that fails
    // the file is written all the same, and the export is no failure.
    OpenStore open(kStore);
    QVERIFY(open.isOpen());
    QTemporaryDir elsewhere;
    const std::filesystem::path file =
        std::filesystem::path(elsewhere.path().toStdString()) / "records.csv";
    // Lives outside the inner scope because fired() is asked once the faults are off again.
    platform::filecalls::FaultPlan plan(
        platform::filecalls::FaultPlan::bit(platform::filecalls::Kind::Sync), 1, EIO);
    csv::ExportResult result;
    {
        // Faults are in force in this scope only: the reading of the file below goes undisturbed.
        platform::filecalls::ScopedFaultPlan failing(plan);
        result = csv::exportToFile(open.session().profile(), open.folder().path(), file);
    }
    // Shows that a flush did fail; an export that made none would otherwise pass.
    QVERIFY(plan.fired());
    QCOMPARE(result.outcome, csv::ExportOutcome::Written);
    QCOMPARE(result.records, 4);
    std::ifstream in(file, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), kExported);
}

// No window is opened here, so an application without a GUI is enough. The moc file needs the
// class complete and so stands last.
QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
