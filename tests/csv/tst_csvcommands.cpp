// File, Export and Import in a logged-in main window over a real store, with the file dialog
// answered by a recording chooser: the menu, the warning before an export, what an import
// shows and says, and the files that change nothing.
#include "forms/RecordGrid.h"
#include "mainwin/CsvMessages.h"
#include "mainwin/MainWindow.h"
#include "support/FileChecks.h"
#include "support/MainTestSupport.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using tessarind::forms::RecordGrid;
using tessarind::testing::child;
using tessarind::testing::RunningMain;
using tessarind::testing::trigger;

namespace {

// One web site and no other records. A grid row is numbered as its record, with row 0 before the
// first, so this store gives WebData 2 rows and an import's first new web site lands in row 2.
const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=1\nSN1=Bank\nSA1=b.example\nUN1=ann\nPW1=s3\nNC1=\n";

std::unique_ptr<RunningMain> loggedIn() {
    return tessarind::testing::loggedInMain(kStore);
}

std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(TESSARIND_CSV_FIXTURES) / name;
}

// Gives an empty text when nothing was shown, as last() must not be called on an empty list. A
// test that expects a message then fails on the comparison.
QString lastMessage(const RunningMain& running) {
    const QStringList texts = running.messages->texts();
    return texts.isEmpty() ? QString() : texts.last();
}

} // namespace

// Qt Test runs the slots in the order declared here and calls a test once for each row its _data
// slot adds. The window tests each log in to a window of their own, so none depends on another;
// the last two call the message functions directly.
class TestCsvCommands : public QObject {
    Q_OBJECT
private slots:
    void fileMenuHasImportAndExportAboveExit();
    void exportWarnsFirst_data();
    void exportWarnsFirst();
    void exportUnderASecondNameOfTheStoreIsRefused();
    void importShowsTheRecordsAndSaysWhereTheyWent();
    void importThatCannotBeCommittedChangesNothing();
    void lockWhileADialogIsOpenWritesAndSaysNothing_data();
    void lockWhileADialogIsOpenWritesAndSaysNothing();
    void refusedFilesChangeNothing_data();
    void refusedFilesChangeNothing();
    void linesAreListedAsRanges_data();
    void linesAreListedAsRanges();
    void longListsAreGivenWholeInTheDetails();
};

// Names and captions are collected side by side, so one index serves both lists. Separators are
// actions too: one standing between the three entries would take a place in the lists and fail the
// comparison.
void TestCsvCommands::fileMenuHasImportAndExportAboveExit() {
    auto running = loggedIn();
    QVERIFY(running);
    auto* file = child<QMenu>(running->main.get(), "File");
    QVERIFY(file != nullptr);
    QStringList names;
    QStringList captions;
    for (const QAction* action : file->actions()) {
        names << action->objectName();
        captions << action->text();
    }
    const qsizetype exit = names.indexOf("Exit");
    // indexOf gives -1 when there is no Exit. Asking for at least 2 also keeps the start of both
    // slices, exit - 2, from going below zero.
    QVERIFY(exit >= 2);
    QCOMPARE(names.mid(exit - 2, 3), (QStringList{"ImportCsv", "ExportCsv", "Exit"}));
    QCOMPARE(captions.mid(exit - 2, 2), (QStringList{"&Import...", "&Export..."}));
}

void TestCsvCommands::exportWarnsFirst_data() {
    QTest::addColumn<bool>("goOn");
    QTest::newRow("Yes: the file is written") << true;
    QTest::newRow("No: no dialog, no file") << false;
}

void TestCsvCommands::exportWarnsFirst() {
    QFETCH(bool, goOn);
    auto running = loggedIn();
    QVERIFY(running);
    QTemporaryDir elsewhere;
    const std::filesystem::path target =
        std::filesystem::path(elsewhere.path().toStdString()) / "out.csv";
    // Both answers have to be waiting before the command is triggered, because its dialogs are
    // opened and answered inside trigger. With No, the path stays unused: no request reaches the
    // chooser.
    running->messages->answerNext(goOn);
    running->files->answers.push_back(target);
    QVERIFY(trigger(*running->main, "ExportCsv"));

    // The warning is looked for in the first message, not the last: after Yes a second message
    // reports the result.
    QVERIFY(!running->messages->all().isEmpty());
    QVERIFY(running->messages->all().first().text.contains("every password in plain text"));
    QCOMPARE(running->files->requests.size(), goOn ? std::size_t{1} : std::size_t{0});
    QCOMPARE(std::filesystem::exists(target), goOn);
    if (goOn) {
        QCOMPARE(running->files->requests.front().purpose,
                 tessarind::platform::FileRequest::Purpose::Save);
        QCOMPARE(tessarind::testing::modeOf(target), 0600U);
        QCOMPARE(lastMessage(*running),
                 "1 record was exported to " + elsewhere.filePath("out.csv") + ".");
    }
}

// The store's name in other case, which a disk that ignores case takes for the store: the
// user is told to choose another name, and the store stays enciphered.
void TestCsvCommands::exportUnderASecondNameOfTheStoreIsRefused() {
    auto running = loggedIn();
    QVERIFY(running);
    // Read as it lies on disk, still enciphered: the comparison below would catch both a replaced
    // store and one written in plain text.
    const std::string store = running->folder.read("Tessarind.ini");
    const std::filesystem::path target = running->folder.file("TESSARIND.ini");
    running->messages->answerNext(true);
    running->files->answers.push_back(target);
    QVERIFY(trigger(*running->main, "ExportCsv"));

    QCOMPARE(lastMessage(*running), QString::fromStdString(target.string()) +
                                        " is one of Tessarind's own files. Choose another name.");
    QVERIFY(running->folder.read("Tessarind.ini") == store);
    QVERIFY(!std::filesystem::exists(target));
}

void TestCsvCommands::importShowsTheRecordsAndSaysWhereTheyWent() {
    auto running = loggedIn();
    QVERIFY(running);
    running->files->answers.push_back(fixture("six_columns.csv"));
    QVERIFY(trigger(*running->main, "ImportCsv"));

    auto* web = child<RecordGrid>(running->main.get(), "WebData");
    // Of the two records in the file one is a web site: the grid grows from 2 rows to 3, and the
    // newcomer sits in row 2 as record 2.
    QCOMPARE(web->rows(), 3);
    QCOMPARE(web->cellText(2, 0), QString("My bank"));
    const QString summary = lastMessage(*running);
    QVERIFY2(summary.startsWith("2 records were imported: 1 in Web sites, 1 in E-mail, 0 in "
                                "Miscellaneous."),
             qPrintable(summary));
    QVERIFY(summary.contains("\"URL\" has no place in E-mail records and was left out: line 2."));
    // A TOTP secret is kept in the notes; a peer's bookkeeping goes unmentioned.
    QCOMPARE(web->cellText(2, 4), QString("TOTP: JBSWY3DPEHPK3PXP"));
    QVERIFY2(!summary.contains("TOTP") && !summary.contains("Last Modified"), qPrintable(summary));
    QVERIFY(!summary.contains("Windows-1252"));
    // The store holds them: committed, not only in the working copy.
    QVERIFY(running->folder.decipheredStore().find("SN2=My bank") != std::string::npos);
    QVERIFY(running->folder.decipheredStore().find("SN1=Work mail") != std::string::npos);

    // A file that is not UTF-8 is read as Windows-1252, and the summary says so once.
    running->files->answers.push_back(fixture("windows1252.csv"));
    // This import comes on top of the first in the same window, so its web site is record 3 and
    // stands in row 3.
    QVERIFY(trigger(*running->main, "ImportCsv"));
    QCOMPARE(web->cellText(3, 0), QString("Caf\u00e9"));
    QCOMPARE(lastMessage(*running).count("Windows-1252"), 1);
}

void TestCsvCommands::importThatCannotBeCommittedChangesNothing() {
    auto running = loggedIn();
    QVERIFY(running);
    const std::string store = running->folder.decipheredStore();
    const std::string workingCopy = running->folder.read("Tessarind.tmp");
    // Without the encryptor the import cannot be committed. Only the name changes, within the same
    // folder, and it is put back before the checks that decipher the store again.
    std::filesystem::rename(running->folder.file("Varnox.exe"), running->folder.file("away"));
    running->files->answers.push_back(fixture("bitwarden.csv"));
    QVERIFY(trigger(*running->main, "ImportCsv"));
    std::filesystem::rename(running->folder.file("away"), running->folder.file("Varnox.exe"));

    QCOMPARE(lastMessage(*running), QString("The change could not be saved."));
    QVERIFY(running->folder.decipheredStore() == store);
    QVERIFY(running->folder.read("Tessarind.tmp") == workingCopy);
    QCOMPARE(child<RecordGrid>(running->main.get(), "WebData")->rows(), 2);
}

void TestCsvCommands::lockWhileADialogIsOpenWritesAndSaysNothing_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<bool>("duringNotice");
    QTest::newRow("export, in the file dialog") << true << false;
    QTest::newRow("export, in the restored working copy's notice") << true << true;
    QTest::newRow("import, in the file dialog") << false << false;
    QTest::newRow("import, in the restored working copy's notice") << false << true;
}

// The lock may strike while the file dialog is open, or the notice that the working copy was
// written again: the command then ends there, with no file written and nothing said.
void TestCsvCommands::lockWhileADialogIsOpenWritesAndSaysNothing() {
    QFETCH(bool, exporting);
    QFETCH(bool, duringNotice);
    auto running = loggedIn();
    QVERIFY(running);
    tessarind::mainwin::Main& main = *running->main;
    const std::string store = running->folder.decipheredStore();
    QTemporaryDir elsewhere;
    const std::filesystem::path mine =
        std::filesystem::path(elsewhere.path().toStdString()) / "mine.csv";
    // In an export this file stands where the command would write, so one that went on after the
    // lock would show by replacing it. The unnamed stream closes at the end of the statement,
    // before the command runs.
    std::ofstream(mine, std::ios::binary) << "the user's own file\n";
    running->files->answers.push_back(exporting ? mine : fixture("six_columns.csv"));
    bool locked = false;
    // Records whether the lock took place: without that, a test whose hook was not reached could
    // pass for the wrong reason.
    const auto lock = [&] { locked = trigger(main, "Lock"); };
    if (duringNotice) {
        // Another program changes the working copy while the dialog is open.
        running->files->whileOpen = [&] {
            // Differs from the store's one web site, so the command finds its working copy changed
            // and writes it again, with a notice.
            running->folder.write("Tessarind.tmp", "[Web]\nNumber=0\n");
        };
        // The export's own warning passes through this hook as well, so the text is compared and
        // the lock waits for the notice.
        running->messages->whileShown = [&](const tessarind::forms::Message& message) {
            if (message.text == tessarind::forms::workingCopyRestored().text)
                lock();
        };
    } else {
        running->files->whileOpen = lock;
    }
    // The export's warning is shown before the file dialog and so is counted: locking in the
    // notice gives 1 + 1 = 2 messages for an export and 0 + 1 = 1 for an import; locking in the
    // file dialog gives 1 and 0.
    const qsizetype warnings = exporting ? 1 : 0;
    if (exporting)
        running->messages->answerNext(true);
    QVERIFY(trigger(main, exporting ? "ExportCsv" : "ImportCsv"));

    QVERIFY(locked);
    QVERIFY(main.isLocked());
    QVERIFY2(running->messages->all().size() == warnings + (duringNotice ? 1 : 0),
             qPrintable(running->messages->texts().join(" | ")));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"mine.csv"});
    std::ifstream in(mine, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}),
             std::string("the user's own file\n"));
    QVERIFY(running->folder.decipheredStore() == store);
}

void TestCsvCommands::refusedFilesChangeNothing_data() {
    // The expected text carries %1 where the path goes, as the file's folder is made anew for each
    // row.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("said");
    const QByteArray header = "name,url,username,password,note\n";
    QTest::newRow("unclosed quote") << header + "a,b,c,d,e\n\"f,g,h,i,j\n"
                                    << "Line 3 of %1 has a quoted field that is never closed.";
    QTest::newRow("too few fields") << header + "a,b,c,d,e\nf,g\n"
                                    << "Line 3 of %1 has fewer fields than the header row.";
    // This row has its full five fields, so the quotation mark inside an unquoted one is its only
    // fault.
    QTest::newRow("misplaced quote") << header + "a,b\"b,c,d,e\n"
                                     << "Line 2 of %1 has a quotation mark where a field cannot "
                                        "have one.";
    QTest::newRow("unknown columns")
        << QByteArray("site,login\nx,y\n")
        << "Tessarind does not know the columns of %1. Columns found: \"site\", \"login\".";
    // A file without a header row has its first record there: the names are cut short and
    // only the first twelve are shown.
    QTest::newRow("long and many names")
        << QByteArray("name,b,c,d,e,f,g,h,i,j,k,123456789012345678901234,m,n\n"
                      "x,y,z,x,y,z,x,y,z,x,y,z,x,y\n")
        << "Tessarind does not know the columns of %1. Columns found: \"name\", \"b\", \"c\", "
           "\"d\", \"e\", \"f\", \"g\", \"h\", \"i\", \"j\", \"k\", "
           "\"123456789012345678901234\" and 2 more.";
    // Counted in characters: an accent or a character outside the BMP is one.
    const QString key = QString::fromUcs4(U"\U0001F511");
    // With a key at each end the name has 1 + 22 + 1 = 24 characters, though 26 UTF-16 units and
    // 52 bytes of UTF-8; the x after them is the 25th and is cut.
    const QString accents(22, QChar(0xE9));
    QTest::newRow("names past 24 characters")
        << "Tr0ub4dor&3-correct-horse-battery," + (key + accents + key + "x").toUtf8() + ",notes\n"
        << "Tessarind does not know the columns of %1. Columns found: "
           "\"Tr0ub4dor&3-correct-hors\u2026\", \"" +
               key + accents + key + "\u2026\", \"notes\".";
    // Without a header row the first line is a record: none of its fields is shown.
    QTest::newRow("no header row")
        << QByteArray("Bank,https://bank.example,ann,S3cretPass\n")
        << QString("The first line of %1 names no column that Tessarind knows (a title or name, a "
                   "user name, a password, an address).");
}

void TestCsvCommands::refusedFilesChangeNothing() {
    QFETCH(QByteArray, text);
    QFETCH(QString, said);
    auto running = loggedIn();
    QVERIFY(running);
    const std::string store = running->folder.read("Tessarind.ini");
    const std::string workingCopy = running->folder.read("Tessarind.tmp");
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("in.csv");
    std::ofstream(file.toStdString(), std::ios::binary) << text.toStdString();
    running->files->answers.push_back(file.toStdString());
    QVERIFY(trigger(*running->main, "ImportCsv"));

    QCOMPARE(lastMessage(*running), said.arg(file) + " Nothing was imported.");
    QVERIFY(running->folder.read("Tessarind.ini") == store);
    QVERIFY(running->folder.read("Tessarind.tmp") == workingCopy);
    QCOMPARE(child<RecordGrid>(running->main.get(), "WebData")->rows(), 2);
}

void TestCsvCommands::linesAreListedAsRanges_data() {
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("most");
    QTest::addColumn<QString>("listed");
    QTest::newRow("none") << QList<int>{} << 40 << "";
    QTest::newRow("one") << QList<int>{7} << 40 << "7";
    // Two neighbours are enough for a range: 9 and 10 become 9-10, while 7 stands alone.
    QTest::newRow("runs and single lines") << QList<int>{2, 3, 4, 7, 9, 10} << 40 << "2-4, 7, 9-10";
    // The limit is on the entries shown, not on the lines: 1 and the run 3-5 fill both places, and
    // the lines left over, 8 and 10, are counted as 2 more.
    QTest::newRow("past the most, the rest counted")
        << QList<int>{1, 3, 4, 5, 8, 10} << 2 << "1, 3-5, and 2 more";
}

void TestCsvCommands::linesAreListedAsRanges() {
    QFETCH(QList<int>, lines);
    QFETCH(int, most);
    QFETCH(QString, listed);
    const std::vector<int> given(lines.begin(), lines.end());
    QCOMPARE(tessarind::mainwin::lineList(given, most), listed);
}

void TestCsvCommands::longListsAreGivenWholeInTheDetails() {
    tessarind::csv::ImportSummary summary;
    summary.added = {100, 0, 0};
    for (int line = 2; line <= 100; line += 2)
        summary.cutLines.push_back(line);
    summary.lineBreakLines = {7};
    const tessarind::forms::Message message = tessarind::mainwin::importSummary(summary);
    QVERIFY2(message.text.contains("cut at 255: lines 2, 4, ") &&
                 message.text.contains(", 80, and 10 more."),
             qPrintable(message.text));
    QVERIFY(message.details.contains("cut at 255: lines 2, 4, "));
    QVERIFY(message.details.contains(", 98, 100.\n"));
    QVERIFY(message.details.contains("became blanks: line 7.\n"));

    // A short summary needs no details.
    summary.cutLines.resize(3);
    // Four lines are left, 2, 4 and 6 for the cut and 7 for the breaks: few enough for the text to
    // name.
    QVERIFY(tessarind::mainwin::importSummary(summary).details.isEmpty());
}

// The main window needs a widget application, which this macro sets up. The moc file comes last
// because it needs the full class, declared in this source and not in a header.
QTEST_MAIN(TestCsvCommands)
#include "tst_csvcommands.moc"
