// Import through the real store: our own export read back field for field, one fixture per
// foreign header layout, what a value cannot hold, and the files that import nothing.
#include "CsvStores.h"
#include "csv/CsvExport.h"
#include "csv/CsvImport.h"
#include "csv/CsvReader.h"
#include "csv/RowCuts.h"
#include "records/AppendedRecords.h"
#include "records/Categories.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace tessarind;
using testing::OpenStore;
using testing::RecordRows;

namespace {

// The account section that the stores in these tests start with. It ends in a line break so that
// record sections can be appended to it, and on its own it makes a store without records, where
// the first imported record of a section is number 1.
const std::string kUser = "[General]\nUName=Ann\nPWord=pw\n";

// Values that a CSV or an INI file could get wrong: quotes, commas, '=', ';', brackets,
// blanks at both ends, non-ASCII text, an empty field, 255 characters of two bytes each.
const std::string kLongest = [] {
    // Adds a two-byte character 255 times, which gives 255 characters in 510 bytes. The export
    // test expects this value back uncut, so a length limit counted in bytes would show up there.
    std::string text;
    for (int i = 0; i < 255; ++i)
        text += "\xC3\xA9";
    return text;
}();

// Two Web records, one Email and one Misc record, four in all; the tests compare against these
// counts. The constants kUser and kLongest are initialised before this one because they stand
// above it in the same file, so they must not be moved below it.
const std::string kAwkwardStore =
    kUser +
    "[Web]\nNumber=2\n"
    "SN1= Bank \"Main\", Ltd \nSA1=https://bank.example.org/?a=1&b=2\nUN1=ann=admin\n"
    "PW1= p\"w,=;[x] \nNC1=Grüße, 日本語; [note] = 😀\n"
    "SN2=\"\"\nSA2=\nUN2=,\nPW2=" +
    kLongest +
    "\nNC2=  \n"
    "[Email]\nNumber=1\n"
    "SN1=Mail, \"home\"\nPO1=pop.example.org:995\nSM1=smtp=example\nUN1= ann@example.org\n"
    "PW1=\"quoted\"\nNC1=a,b,c\n"
    "[Misc]\nNumber=1\n"
    "MN1=Locker [A]\nIn1==starts with equals\nMI1=ends with comma,\nMIn1=\"\"\"\"\nInf1=ñ\n"
    "NC1= ; \n";

// Plans the import against the open store and hands back the writes without saving them; the
// caller does that. A refused file gives empty writes and leaves the summary as it was, so callers
// check the writes or the records stored afterwards.
platform::IniAppend importInto(OpenStore& open, const std::string& text,
                               csv::ImportSummary* summary = nullptr) {
    csv::ImportPlan plan = csv::planImport(text, open.session().profile());
    if (plan.problem != csv::ImportProblem::None)
        return {};
    if (summary != nullptr)
        *summary = plan.summary;
    // The move has to be spelled out: a member of a local object is not moved from implicitly on
    // return, so the blocks would be copied.
    return std::move(plan.writes);
}

// `rows` rows of the browser layout by name, "Site 1" to "Site <rows>", on lines 2 on: a file
// large enough to be parsed on a thread of its own.
QByteArray browserRows(int rows) {
    QByteArray text;
    // There is no header row here, and each row ends with its own line break, so that results can
    // be joined with a header and with other rows. Behind a one-line header row n is on line n +
    // 1. Each call starts again at "Site 1", so names repeat in texts built from several calls.
    for (int n = 1; n <= rows; ++n) {
        const QByteArray id = QByteArray::number(n);
        text += "Site " + id + ",https://site" + id + ".example.org/,user" + id + ",pw" + id +
                ",note " + id + "\n";
    }
    return text;
}

// A fixture that cannot be read comes back as empty text, just like an empty file. Planning then
// refuses it for unknown columns, so a missing fixture shows up as a failed import.
std::string readFixture(const char* name) {
    return csv::readImportFile(std::filesystem::path(TESSARIND_CSV_FIXTURES) / name).value_or("");
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for the slot of the same name, which then runs once per row. The tests open stores of their
// own, so none depends on what another one left behind.
class TestCsvImport : public QObject {
    Q_OBJECT
private slots:
    void exportedRecordsImportExactly();
    void recordsComeWithTheirFingerprints_data();
    void recordsComeWithTheirFingerprints();
    void foreignLayouts_data();
    void foreignLayouts();
    void valuesAreMadeStorable();
    void secondFactorKeptInTheNotesOrNamed();
    void refusedFiles_data();
    void refusedFiles();
    void importAddsAfterTheRecordsThereAre();
    void rowsWithEveryFieldEmptyAddNothing();
    void largeFileImportsEveryRowInOrder();
    void lineEndsOfOldMacFilesImport();
    void partsHoldWholeRows_data();
    void partsHoldWholeRows();
    void tooManyRecordsImportNothing();
    void lockedRecordsImportNothing();
    void noteOfManyLinesImports();
    void rowHandlerOutOfMemoryStopsTheReading();
    void rowHandlerExceptionsOfALargeFile();
    void onlyPlainFilesAreRead_data();
    void onlyPlainFilesAreRead();
};

// Exports one store, imports the text into a second one without records, saves, and compares the
// committed rows of each category. As the target starts out empty, the rows must match from the
// first one on, without an offset.
void TestCsvImport::exportedRecordsImportExactly() {
    OpenStore source(kAwkwardStore);
    QVERIFY(source.isOpen());
    const std::optional<csv::ExportedRecords> exported =
        csv::exportText(source.session().profile());
    QVERIFY(exported);
    // The awkward store holds 2 + 1 + 1 records.
    QCOMPARE(exported->records, 4);

    OpenStore target(kUser);
    QVERIFY(target.isOpen());
    csv::ImportSummary summary;
    const platform::IniAppend writes = importInto(target, exported->text, &summary);
    QVERIFY(!writes.empty());
    // The plan changes nothing by itself; the rows compared below come from the store, so the save
    // has to come first.
    QVERIFY(target.session().save(writes));
    for (const records::CategoryDescription& category : records::categories()) {
        const RecordRows expected = testing::rowsOf(source.session().profile(), category);
        // Without this, a category missing on both sides would compare as equal and prove nothing.
        QVERIFY(!expected.empty());
        QVERIFY2(testing::committedRows(target, category) == expected,
                 std::string(category.section).c_str());
    }
    // Nothing had to be changed or left out on the way.
    QCOMPARE(summary.added, (std::array<int, 3>{2, 1, 1}));
    QVERIFY(summary.lineBreakLines.empty() && summary.unstorableLines.empty() &&
            summary.cutLines.empty() && summary.leftOut.empty());
}

// The records a plan hands to the save, fingerprints and all, are those its blocks add as the
// save would read them back: a wrong number or hash would let a merge bring back a record
// deleted after the import.
void TestCsvImport::recordsComeWithTheirFingerprints_data() {
    QTest::addColumn<std::string>("file");
    // This store only supplies the export text for the first row; the test opens another one with
    // the same content to import into.
    OpenStore source(kAwkwardStore);
    QVERIFY(source.isOpen());
    const std::optional<csv::ExportedRecords> exported =
        csv::exportText(source.session().profile());
    QVERIFY(exported);
    QTest::newRow("every category, awkward values") << exported->text;
    QTest::newRow("large file, in parts")
        << ("name,url,username,password,note\n" + browserRows(6000)).toStdString();
}

// Checks the plan's records twice: against what is read independently from its text blocks, then
// by a delete and a merge that depend on the numbers and hashes being right.
void TestCsvImport::recordsComeWithTheirFingerprints() {
    QFETCH(std::string, file);
    // The store already holds 2, 1 and 1 records, so the new numbers do not start at 1: the first
    // imported Web record is number 3. A plan that numbered from 1 would fail here but pass on an
    // empty store.
    OpenStore open(kAwkwardStore);
    QVERIFY(open.isOpen());
    const csv::ImportPlan plan = csv::planImport(file, open.session().profile());
    QVERIFY(plan.problem == csv::ImportProblem::None);
    const std::optional<std::vector<records::AppendedRecord>> read =
        records::appendedRecords(plan.writes.blocks);
    QVERIFY(read);
    // The sizes must agree before the loop, which indexes both lists with the same i; a failed
    // QCOMPARE leaves the function.
    QCOMPARE(plan.records.size(), read->size());
    QVERIFY(!read->empty());
    for (std::size_t i = 0; i < read->size(); ++i) {
        QCOMPARE(plan.records[i].category, (*read)[i].category);
        QCOMPARE(plan.records[i].number, (*read)[i].number);
        QVERIFY(plan.records[i].hash == (*read)[i].hash);
    }
    // Saved with them, deleted here, the file as it was after the import put back: nothing new.
    QVERIFY(open.session().save(plan.writes, plan.records));
    // Taken after the import is saved and before the deletion, so that it still holds the imported
    // records when it is put back.
    const std::string afterImport = open.storeContent();
    // Setting the counts back to those of the awkward store drops the imported records, which are
    // numbered behind the old ones. For the large file just the Web count had grown, so the other
    // two entries write the value already there.
    const platform::IniEntry remove[] = {
        {"Web", "Number", "2"}, {"Email", "Number", "1"}, {"Misc", "Number", "1"}};
    QVERIFY(open.session().save(remove));
    // Puts the older content in place behind the session's back, as another program would. The
    // merge sees the deleted records again and must recognise them by the fingerprints saved with
    // them.
    open.folder().replaceStore(afterImport);
    QCOMPARE(open.session().mergeChangedStore().kind, records::MergeReport::Kind::NothingNew);
}

// Several rows share a fixture and look at different records of it. The columns added and leftOut
// describe the whole file, so they repeat the same values for each row of that fixture and must be
// changed together when the fixture changes.
void TestCsvImport::foreignLayouts_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("section");
    // Counted from 1 within the section, not within the file.
    QTest::addColumn<int>("record");
    // The fields in stored order. Web has five: title, address, user name, password, notes. Email
    // has six: title, POP3 server, SMTP server, user name, password, notes. Misc has six: title,
    // four Info fields, notes.
    QTest::addColumn<QStringList>("fields");
    // Records added to Web, Email and Misc, in that order.
    QTest::addColumn<QList<int>>("added");
    // Each left-out column as "column in section: lines".
    QTest::addColumn<QStringList>("leftOut");

    QTest::newRow("six columns, group E-mail")
        << "six_columns.csv"
        << "Email" << 1
        << QStringList{"Work mail", "", "", "ann@example.org", "m41l=pass", "IMAP only"}
        << QList<int>{1, 1, 0} << QStringList{"URL in Email: 2"};
    // A group that names none of the three categories falls back to Web when the row has a
    // password. The one-time-password secret has no field of its own and goes into the notes
    // behind a label.
    QTest::newRow("six columns, unknown group, TOTP into the notes")
        << "six_columns.csv"
        << "Web" << 1
        << QStringList{"My bank", "https://bank.example.org", "ann", "b@nk, \"safe\"",
                       "TOTP: JBFHX9CSUMMI2IFV"}
        << QList<int>{1, 1, 0} << QStringList{"URL in Email: 2"};
    // In our own layout an empty title stays empty. The browser layouts differ: there the host of
    // the address stands in for a missing name.
    QTest::newRow("our twelve columns, empty title kept")
        << "twelve_columns.csv"
        << "Web" << 1 << QStringList{"", "https://empty-title.example", "", "", ""}
        << QList<int>{1, 1, 1} << QStringList{};
    QTest::newRow("our twelve columns, e-mail servers")
        << "twelve_columns.csv"
        << "Email" << 1 << QStringList{"Mail", "pop", "smtp", "u", "q", "n"} << QList<int>{1, 1, 1}
        << QStringList{};
    // The second and third Info fields are empty and must stay in place, so that "x" remains the
    // fourth and does not move up.
    QTest::newRow("our twelve columns, Info fields")
        << "twelve_columns.csv"
        << "Misc" << 1 << QStringList{"Locker", "12", "", "", "x", "c"} << QList<int>{1, 1, 1}
        << QStringList{};
    QTest::newRow("KeePassXC, group path picks E-mail")
        << "keepassxc.csv"
        << "Email" << 1 << QStringList{"Work mail", "", "", "ann@example.org", "m41l", ""}
        << QList<int>{2, 1, 1} << QStringList{};
    QTest::newRow("KeePassXC, other group, TOTP into the notes")
        << "keepassxc.csv"
        << "Web" << 1
        << QStringList{"Bank", "https://bank.example.org", "ann", "b4nk",
                       "TOTP: otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV"}
        << QList<int>{2, 1, 1} << QStringList{};
    QTest::newRow("KeePassXC, notes group in other case")
        << "keepassxc.csv"
        << "Misc" << 1 << QStringList{"Door", "", "", "", "", "Code 4711"} << QList<int>{2, 1, 1}
        << QStringList{};
    // Misc has no fields for a user name and a password, so a row with both becomes a Web record,
    // here the second one of the file.
    QTest::newRow("KeePassXC, a password never lands in Misc")
        << "keepassxc.csv"
        << "Web" << 2 << QStringList{"Router", "", "admin", "r0uter", ""} << QList<int>{2, 1, 1}
        << QStringList{};
    QTest::newRow("Bitwarden, folder Miscellaneous")
        << "bitwarden.csv"
        << "Misc" << 1 << QStringList{"Locker code", "", "", "", "", "Gym, locker 12"}
        << QList<int>{1, 0, 1} << QStringList{"fields in Web: 3"};
    QTest::newRow("Bitwarden, no folder")
        << "bitwarden.csv"
        << "Web" << 1
        << QStringList{"Shop", "https://shop.example.org/login", "ann@example.org", "sh0p;pw", ""}
        << QList<int>{1, 0, 1} << QStringList{"fields in Web: 3"};
    // The notes take the one-time-password secret first and the second address after it. The first
    // address goes into the address field.
    QTest::newRow("Bitwarden before reprompt, two URIs and a TOTP")
        << "bitwarden_before_reprompt.csv"
        << "Web" << 1
        << QStringList{"Forum", "https://forum.example.org", "ann", "f0rum",
                       "TOTP: JBFHX9CSUMMI2IFV URL: https://m.forum.example.org"}
        << QList<int>{1, 1, 1} << QStringList{};
    QTest::newRow("Bitwarden before reprompt, folder path Mail")
        << "bitwarden_before_reprompt.csv"
        << "Email" << 1 << QStringList{"Home mail", "", "", "ann@example.org", "m41l", ""}
        << QList<int>{1, 1, 1} << QStringList{};
    // With neither a folder nor login data to go by, a note lands in Misc, its text in the notes
    // field.
    QTest::newRow("Bitwarden before reprompt, a note without folder")
        << "bitwarden_before_reprompt.csv"
        << "Misc" << 1 << QStringList{"Alarm code", "", "", "", "", "Front door 4711"}
        << QList<int>{1, 1, 1} << QStringList{};
    // The left-out column is reported under its name in the file's own header, login_uri, not
    // under the name of a field of ours.
    QTest::newRow("Bitwarden organisation, collection E-mail")
        << "bitwarden_organisation.csv"
        << "Email" << 1 << QStringList{"Team mailbox", "", "", "team@example.org", "t34m", "shared"}
        << QList<int>{1, 1, 0} << QStringList{"login_uri in Email: 2"};
    QTest::newRow("Bitwarden organisation, two collections")
        << "bitwarden_organisation.csv"
        << "Web" << 1 << QStringList{"Router", "http://192.168.1.1", "admin", "r0uter", ""}
        << QList<int>{1, 1, 0} << QStringList{"login_uri in Email: 2"};
    QTest::newRow("Chrome's four columns")
        << "chrome.csv"
        << "Web" << 1
        << QStringList{"Example Shop", "https://shop.example.com/login", "ann", "Sh0p-pw", ""}
        << QList<int>{2, 0, 0} << QStringList{};
    QTest::newRow("Chrome's four columns, empty name")
        << "chrome.csv"
        << "Web" << 2
        << QStringList{"www.example.net", "https://www.example.net/account", "ann.b", "n3t-pw", ""}
        << QList<int>{2, 0, 0} << QStringList{};
    // The notes already hold "Branch 12", so the labelled secret is added after a blank and what
    // was there is kept.
    QTest::newRow("Safari, OTPAuth into the notes")
        << "safari.csv"
        << "Web" << 1
        << QStringList{"Bank (ann)", "https://bank.example.com/", "ann", "B4nk pw",
                       "Branch 12 TOTP: "
                       "otpauth://totp/Bank:ann?secret=JBFHX9CSUMMI2IFV&issuer=Bank"}
        << QList<int>{1, 0, 0} << QStringList{};
    QTest::newRow("1Password, its bookkeeping dropped")
        << "onepassword.csv"
        << "Web" << 1
        << QStringList{"Cloud", "https://cloud.example.com", "ann@example.com", "cl0ud",
                       "Backup account"}
        << QList<int>{1, 0, 0} << QStringList{};
    QTest::newRow("LastPass, title and notes")
        << "lastpass.csv"
        << "Web" << 1
        << QStringList{"News", "https://news.example.com/login", "ann", "n3ws", "Subscribed 2023"}
        << QList<int>{1, 1, 1} << QStringList{"url in Email: 4"};
    QTest::newRow("LastPass, secure note")
        << "lastpass.csv"
        << "Misc" << 1 << QStringList{"Home wifi", "", "", "", "", "Wifi key: 12345678"}
        << QList<int>{1, 1, 1} << QStringList{"url in Email: 4"};
    QTest::newRow("LastPass, backslash path")
        << "lastpass.csv"
        << "Email" << 1 << QStringList{"Webmail", "", "", "ann@example.com", "w3bm41l", ""}
        << QList<int>{1, 1, 1} << QStringList{"url in Email: 4"};
    // The blank at the end of the password must survive, and the CR of the line ends must not get
    // into the last field.
    QTest::newRow("browser by name, CRLF")
        << "browser_by_name.csv"
        << "Web" << 1
        << QStringList{"Forum", "https://forum.example.org/", "annie", "f0rum pw ", "first line"}
        << QList<int>{2, 0, 0} << QStringList{};
    // A quote inside a quoted field is written twice in CSV and must be stored once.
    QTest::newRow("browser by name, quoted quote")
        << "browser_by_name.csv"
        << "Web" << 2 << QStringList{"Wiki", "https://wiki.example.org/", "ann", "w\"iki", ""}
        << QList<int>{2, 0, 0} << QStringList{};
    // With no name column the title is the bare host: scheme, port 8443 and path are dropped from
    // it but stay in the address field.
    QTest::newRow("browser by address, host as the name")
        << "browser_by_url.csv"
        << "Web" << 1
        << QStringList{"login.example.org", "https://login.example.org:8443/auth", "ann", "l0gin",
                       ""}
        << QList<int>{2, 0, 0} << QStringList{};
    QTest::newRow("browser by address, no user name")
        << "browser_by_url.csv"
        << "Web" << 2
        << QStringList{"blog.example.org", "https://blog.example.org/", "", "bl0g", ""}
        << QList<int>{2, 0, 0} << QStringList{};
    // The euro sign tells Windows-1252 from Latin-1, which has no such character. A reader that
    // took the bytes for Latin-1 would get the accented letters right and still fail on the
    // password.
    QTest::newRow("Windows-1252") << "windows1252.csv"
                                  << "Web" << 1
                                  << QStringList{"Caf\u00e9", "https://cafe.example", "Ren\u00e9e",
                                                 "p\u00e4ss\u20ac", "Gr\u00fc\u00dfe"}
                                  << QList<int>{1, 0, 0} << QStringList{};
}

// Imports one fixture into a store without records and checks the summary for the whole file, then
// the one record that the data row names.
void TestCsvImport::foreignLayouts() {
    QFETCH(QString, fixture);
    QFETCH(QString, section);
    QFETCH(int, record);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, added);
    QFETCH(QStringList, leftOut);

    const std::string text = readFixture(fixture.toUtf8().constData());
    QVERIFY(!text.empty());
    OpenStore open(kUser);
    csv::ImportSummary summary;
    const platform::IniAppend writes = importInto(open, text, &summary);
    QVERIFY(!writes.empty());
    QVERIFY(open.session().save(writes));

    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    QCOMPARE((QList<int>{summary.added[0], summary.added[1], summary.added[2]}), added);
    QStringList leftOutSeen;
    for (const csv::LeftOutColumn& column : summary.leftOut) {
        QStringList lines;
        for (const int line : column.lines)
            lines << QString::number(line);
        // Passing the three texts in a single arg call fills the places in one pass, so a percent
        // sign and digit in a column name would not be replaced in turn. The category of a
        // left-out column is an index into records::categories().
        leftOutSeen << QStringLiteral("%1 in %2: %3")
                           .arg(QString::fromStdString(column.column),
                                QString::fromUtf8(
                                    records::categories()[column.category].section.data(),
                                    static_cast<qsizetype>(
                                        records::categories()[column.category].section.size())),
                                lines.join(','));
    }
    QCOMPARE(leftOutSeen, leftOut);
    // Must be set for this one fixture and stay unset for the others, so UTF-8 files wrongly read
    // as Windows-1252 fail here too.
    QCOMPARE(summary.readAsWindows1252, fixture == "windows1252.csv");

    // Points at an element of what categories() returns and is used after the loop, so that
    // storage has to outlive the call.
    const records::CategoryDescription* category = nullptr;
    for (const records::CategoryDescription& c : records::categories()) {
        if (QString::fromUtf8(c.section.data(), static_cast<qsizetype>(c.section.size())) ==
            section)
            category = &c;
    }
    // A mistyped section name in the data ends the test here, before the null pointer is used.
    QVERIFY(category != nullptr);
    const RecordRows rows = testing::committedRows(open, *category);
    // Keeps the index record - 1 below within the rows.
    QVERIFY(record <= static_cast<int>(rows.size()));
    QStringList stored;
    for (const std::string& field : rows[static_cast<std::size_t>(record - 1)])
        stored << QString::fromStdString(field);
    // Dummy secrets only: the fixtures' passwords may be printed.
    QCOMPARE(stored, fields);
}

// Three rows, each with something a stored value cannot hold. What was changed is checked in the
// store, and the summary must name the line on which each row begins.
void TestCsvImport::valuesAreMadeStorable() {
    const std::string longName(300, 'n');
    const std::string text = std::string("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\","
                                         "\"Notes\",\"POP3 server\",\"SMTP server\",\"Info 1\","
                                         "\"Info 2\",\"Info 3\",\"Info 4\"\n") +
                             // line 2: two line breaks, one a CRLF, in the notes
                             "\"Web sites\",\"a\",\"\",\"\",\"\",\"one\ntwo\r\nthree\",\"\",\"\","
                             "\"\",\"\",\"\",\"\"\n" +
                             // line 5: a title of 300 characters, and a POP3 server on a site
                             "\"Web sites\",\"" + longName +
                             "\",\"\",\"\",\"\",\"\",\"pop\",\"\",\"\",\"\",\"\",\"\"\n" +
                             // line 6: NUL, and a URL in Misc
                             "\"Miscellaneous\",\"x" + std::string(1, '\0') +
                             "y\",\"\","
                             "\"\",\"u\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n";
    OpenStore open(kUser);
    csv::ImportSummary summary;
    const platform::IniAppend writes = importInto(open, text, &summary);
    QVERIFY(!writes.empty());
    QVERIFY(open.session().save(writes));

    const RecordRows web = testing::committedRows(open, records::webCategory());
    QCOMPARE(web.size(), std::size_t{2});
    // The CRLF becomes one blank, not two.
    QCOMPARE(web[0][4], std::string("one two three"));
    // 300 characters are cut to the 255 that a value may hold.
    QCOMPARE(web[1][0], std::string(255, 'n'));
    const RecordRows misc = testing::committedRows(open, records::miscCategory());
    QCOMPARE(misc.size(), std::size_t{1});
    // The NUL is taken out and nothing is put in its place.
    QCOMPARE(misc[0][0], std::string("xy"));

    // One entry for the row although it has two line breaks, and under its first line.
    QCOMPARE(summary.lineBreakLines, std::vector<int>{2});
    QCOMPARE(summary.cutLines, std::vector<int>{5});
    QCOMPARE(summary.unstorableLines, std::vector<int>{6});
    QCOMPARE(summary.leftOut.size(), std::size_t{2});
    QCOMPARE(summary.leftOut[0].column, std::string("POP3 server"));
    QCOMPARE(summary.leftOut[0].lines, std::vector<int>{5});
    QCOMPARE(summary.leftOut[1].column, std::string("URL"));
    // Index 2 is Misc, in the order Web, Email, Misc. The POP3 server above was left out of a Web
    // row.
    QCOMPARE(summary.leftOut[1].category, std::size_t{2});
    QVERIFY(!summary.readAsWindows1252);
}

// A one-time-password secret joins the notes only where the whole still fits in a value;
// otherwise the notes stay as they were and the row is named, as is a further address that
// no longer fits after it.
void TestCsvImport::secondFactorKeptInTheNotesOrNamed() {
    const std::string full(250, 'n');
    const std::string text = "Title,Password,login_uri,Notes,TOTP\n"
                             "a,p,\"https://a.example,https://b.example\",,SECRET\n"
                             "b,p,,\"" +
                             full +
                             "\",SECRET\n"
                             "c,p,\"https://c.example,https://d.example\"," +
                             std::string(230, 'm') + ",SECRET\n";
    OpenStore open(kUser);
    csv::ImportSummary summary;
    const platform::IniAppend writes = importInto(open, text, &summary);
    QVERIFY(open.session().save(writes));
    const RecordRows web = testing::committedRows(open, records::webCategory());
    QCOMPARE(web.size(), std::size_t{3});
    // With empty notes there is no blank in front of the label.
    QCOMPARE(web[0][4], std::string("TOTP: SECRET URL: https://b.example"));
    QCOMPARE(web[1][4], full);
    QCOMPARE(web[2][4], std::string(230, 'm') + " TOTP: SECRET");
    QCOMPARE(summary.leftOut.size(), std::size_t{2});
    QCOMPARE(summary.leftOut[0].column, std::string("TOTP"));
    QCOMPARE(summary.leftOut[0].lines, std::vector<int>{3});
    QCOMPARE(summary.leftOut[1].column, std::string("login_uri"));
    QCOMPARE(summary.leftOut[1].lines, std::vector<int>{4});
    // An addition that does not fit is left out whole, never cut, so no row may be listed as cut.
    QVERIFY(summary.cutLines.empty());
}

void TestCsvImport::refusedFiles_data() {
    QTest::addColumn<QByteArray>("text");
    // The enum values travel as int through the data table and are cast again where they are
    // compared.
    QTest::addColumn<int>("problem");
    // The line and the fault count for malformed files alone; rows with unknown columns carry 0
    // for both, and the test does not look at them.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("columnsFound");

    const QByteArray header = "name,url,username,password,note\n";
    const auto malformed = static_cast<int>(csv::ImportProblem::Malformed);
    const auto unknown = static_cast<int>(csv::ImportProblem::UnknownColumns);
    QTest::newRow("unclosed quote names the row's first line")
        << header + "a,b,c,d,e\nf,g,\"h\ni,j\n"
        << malformed << 3 << static_cast<int>(csv::RowFault::UnclosedQuote) << QStringList{};
    QTest::newRow("quote inside an unquoted field")
        << header + "a,b,c,d,e\nf,g\"x,h,i,j\n"
        << malformed << 3 << static_cast<int>(csv::RowFault::MisplacedQuote) << QStringList{};
    QTest::newRow("text after a closing quote")
        << header + "a,\"b\"c,d,e,f\n"
        << malformed << 2 << static_cast<int>(csv::RowFault::MisplacedQuote) << QStringList{};
    QTest::newRow("too few fields, counted past a line break in a field")
        << header + "a,\"b\nb\",c,d,e\nf,g,h,i\n"
        << malformed << 4 << static_cast<int>(csv::RowFault::TooFewFields) << QStringList{};
    QTest::newRow("too many fields")
        << header + "a,b,c,d,e,f\n"
        << malformed << 2 << static_cast<int>(csv::RowFault::TooManyFields) << QStringList{};
    // Without a comma the whole header is one column name, and it is reported as such to show what
    // was found.
    QTest::newRow("unknown header") << QByteArray("Site;Login;Secret\nx;y;z\n") << unknown << 0 << 0
                                    << QStringList{"Site;Login;Secret"};
    // A file without a header row: its first record, password and all, is no list of names.
    QTest::newRow("no header row, comma") << QByteArray("Bank,https://bank.example,ann,S3cret\n")
                                          << unknown << 0 << 0 << QStringList{};
    QTest::newRow("no header row, semicolon")
        << QByteArray("Bank;https://bank.example;ann;S3cret\n") << unknown << 0 << 0
        << QStringList{};
    // The names are recognised and listed, but without a password column the file is refused.
    QTest::newRow("no password column") << QByteArray("Title,Username,URL,Notes\n") << unknown << 0
                                        << 0 << QStringList{"Title", "Username", "URL", "Notes"};
    QTest::newRow("a password but neither title nor address")
        << QByteArray("Group,User Name,Password\n") << unknown << 0 << 0
        << QStringList{"Group", "User Name", "Password"};
    QTest::newRow("empty file") << QByteArray() << unknown << 0 << 0 << QStringList{};
    // Large files are parsed ahead on a thread of their own: the first fault still names its
    // line, and a row with too few fields stops the reading even with rows parsed beyond it.
    const QByteArray many = header + browserRows(4000);
    QTest::newRow("large file, too few fields near its end")
        << many + "a,b,c,d\n" + browserRows(3000) << malformed << 4002
        << static_cast<int>(csv::RowFault::TooFewFields) << QStringList{};
    QTest::newRow("large file, misplaced quote after a stop")
        << many + "a,b,c,d,e,f\n" + browserRows(3000) + "x\"y,b,c,d,e\n"
        << malformed << 4002 << static_cast<int>(csv::RowFault::TooManyFields) << QStringList{};
    QTest::newRow("large file, misplaced quote near its end")
        << many + "x\"y,b,c,d,e\n" + browserRows(10) << malformed << 4002
        << static_cast<int>(csv::RowFault::MisplacedQuote) << QStringList{};
    QTest::newRow("large file, misplaced quote early and too few fields late")
        << header + browserRows(98) + "x\"y,b,c,d,e\n" + browserRows(4000) + "a,b\n" +
               browserRows(3000)
        << malformed << 100 << static_cast<int>(csv::RowFault::MisplacedQuote) << QStringList{};
    QTest::newRow("large file, unclosed quote in its last row")
        << many + "a,b,c,d,\"e\n\n"
        << malformed << 4002 << static_cast<int>(csv::RowFault::UnclosedQuote) << QStringList{};
}

void TestCsvImport::refusedFiles() {
    QFETCH(QByteArray, text);
    QFETCH(int, problem);
    QFETCH(int, line);
    QFETCH(int, fault);
    QFETCH(QStringList, columnsFound);

    // The store has a record already, so a refused file is tried against a store that an import
    // would otherwise add to.
    OpenStore open(kUser + "[Web]\nNumber=1\nSN1=kept\n");
    const csv::ImportPlan plan = csv::planImport(text.toStdString(), open.session().profile());
    QCOMPARE(static_cast<int>(plan.problem), problem);
    QVERIFY(plan.writes.empty());
    if (plan.problem == csv::ImportProblem::Malformed) {
        QCOMPARE(plan.line, line);
        QCOMPARE(static_cast<int>(plan.fault), fault);
    }
    QStringList found;
    for (const std::string& name : plan.columnsFound)
        found << QString::fromStdString(name);
    // Compared for malformed files as well, where the list must be empty.
    QCOMPARE(found, columnsFound);
}

// The record that is there keeps its place, and the two from the fixture follow in file order as
// numbers 2 and 3.
void TestCsvImport::importAddsAfterTheRecordsThereAre() {
    OpenStore open(kUser + "[Web]\nNumber=1\nSN1=kept\nSA1=\nUN1=\nPW1=\nNC1=\n");
    const std::string text = readFixture("browser_by_name.csv");
    QVERIFY(open.session().save(importInto(open, text)));
    const RecordRows web = testing::committedRows(open, records::webCategory());
    QCOMPARE(web.size(), std::size_t{3});
    QCOMPARE(web[0][0], std::string("kept"));
    QCOMPARE(web[1][0], std::string("Forum"));
    QCOMPARE(web[2][0], std::string("Wiki"));
}

// A spreadsheet saves the rows it once had as rows of empty fields: they hold no record. A
// row whose group alone is set (our own export of an empty record) still is one, and the
// lines after the skipped rows are counted as they stand.
void TestCsvImport::rowsWithEveryFieldEmptyAddNothing() {
    const std::string text = "Group,Title,Username,Password,URL,Notes\n"
                             ",,,,,\n"
                             "\"\",\"\",\"\",\"\",\"\",\"\"\n"
                             "Web sites,,,,,\n"
                             "Web sites,Shop,ann,pw,https://shop.example,\"two\nlines\"\n"
                             ",,,,,\n";
    OpenStore open(kUser);
    csv::ImportSummary summary;
    const platform::IniAppend writes = importInto(open, text, &summary);
    QVERIFY(open.session().save(writes));
    QCOMPARE(summary.added[0], 2);
    QCOMPARE(summary.lineBreakLines, std::vector<int>{5});
    const RecordRows web = testing::committedRows(open, records::webCategory());
    QCOMPARE(web.size(), std::size_t{2});
    // The row with just a group is stored as a Web record with five empty fields.
    QCOMPARE(web[0], (std::vector<std::string>(5)));
    QCOMPARE(web[1][0], std::string("Shop"));
}

// Rows parsed on threads of their own land in file order, with the lines of the rows whose
// fields had something done to them; the middle of the file, where its parse may be split in
// two, lies inside a quoted field of many lines.
void TestCsvImport::largeFileImportsEveryRowInOrder() {
    // Has to be constexpr: the braces of std::size_t{kRows + 1} below reject an int whose value is
    // not known at compile time.
    constexpr int kRows = 6000;
    const QByteArray text = "name,url,username,password,note\n" + browserRows(2900) +
                            "Broken,u,n,p,\"two\nlines" + QByteArray(20000, '\n') + "\"\n" +
                            browserRows(1000) + "Late,u,n,p,\"a\nb\"\n" + browserRows(kRows - 3902);
    OpenStore open(kUser + "[Web]\nNumber=1\nSN1=kept\nSA1=\nUN1=\nPW1=\nNC1=\n");
    csv::ImportSummary summary;
    const platform::IniAppend writes = importInto(open, text.toStdString(), &summary);
    QVERIFY(open.session().save(writes));
    QCOMPARE(summary.added[0], kRows);
    // One entry for each of the two rows with line breaks, in file order, even though the first
    // has 20001 of them.
    QCOMPARE(summary.lineBreakLines, (std::vector<int>{2902, 23904}));

    const RecordRows web = testing::committedRows(open, records::webCategory());
    QCOMPARE(web.size(), std::size_t{kRows + 1});
    QCOMPARE(web[0][0], std::string("kept"));
    QCOMPARE(web[2901][0], std::string("Broken"));
    QVERIFY(web[2901][4].starts_with("two lines "));
    QCOMPARE(web[3902][0], std::string("Late"));
    QCOMPARE(web[3902][4], std::string("a b"));
    // The old record takes index 0, so "Site n" is at index n up to 2900; "Broken" follows at
    // 2901.
    for (const int n : {1, 256, 257, 1000, 2900}) {
        QCOMPARE(web[static_cast<std::size_t>(n)][0], "Site " + std::to_string(n));
        QCOMPARE(web[static_cast<std::size_t>(n)][2], "user" + std::to_string(n));
    }
    // The second batch of rows counts from 1 again, directly behind "Broken". The last index,
    // 6000, holds "Site 2098".
    QCOMPARE(web[2902][0], std::string("Site 1"));
    QCOMPARE(web[kRows][0], "Site " + std::to_string(kRows - 3902));
}

// A file whose lines end with a lone CR, the last one too: the final CR ends the last row and
// begins no other.
void TestCsvImport::lineEndsOfOldMacFilesImport() {
    OpenStore open(kUser);
    const csv::ImportPlan plan = csv::planImport(
        "name,url,username,password\rShop,https://shop.example,ann,pw\r", open.session().profile());
    QCOMPARE(plan.problem, csv::ImportProblem::None);
    QCOMPARE(plan.summary.added[0], 1);
}

// However a text is cut for reading in parts, each part read alone gives the rows, fields and
// lines that reading the whole gives: no cut lies inside a quoted field, CRLF or a doubled
// quote, and the lines of the parts before add up.
void TestCsvImport::partsHoldWholeRows_data() {
    QTest::addColumn<QByteArray>("text");
    QByteArray quotedLines;
    QByteArray crOnly;
    QByteArray crlf;
    for (int n = 0; n < 400; ++n) {
        const QByteArray id = QByteArray::number(n);
        // Each row covers five lines. The third field reads as q, a quote, a line break and a
        // quote, so doubled quotes stand right next to a line break and next to the closing quote,
        // where a wrong guess about being inside quotes would cut the row. The last field is
        // quoted and empty.
        quotedLines += "a" + id + ",\"x\ny\n\nz " + id + "\",\"q\"\"\n\"\"\",\"\"\n";
        // The CR between c and d is inside quotes and belongs to the field, while the one after e
        // ends the row.
        crOnly += "b" + id + ",\"c\rd\",e\r";
        // The second field is nothing but a CRLF, and an empty line follows each row, so a row
        // takes three lines in all.
        crlf += "\"c" + id + "\",\"\r\n\",f\r\n\r\n";
    }
    QTest::newRow("quoted fields of many lines") << quotedLines;
    QTest::newRow("CR line ends") << crOnly;
    QTest::newRow("CRLF and empty lines") << crlf;
    // There is no row end in the middle to cut at. The test takes whatever parts it is given and
    // does not insist on their number.
    QTest::newRow("one row of many lines") << "x,\"" + QByteArray(5000, '\n') + "\",y\n";
}

// Reads the text whole for the expected rows, then cut into parts for 2 to 8 parts asked for, each
// part on its own. Rows are compared as text made of line number and fields.
void TestCsvImport::partsHoldWholeRows() {
    QFETCH(QByteArray, text);
    const std::string_view whole(text.constData(), static_cast<std::size_t>(text.size()));
    QStringList expected;
    const auto collect = [](QStringList& into, int firstLine) {
        return [&into, firstLine](int line, std::span<const std::string_view> fields) {
            QStringList row;
            for (const std::string_view field : fields)
                row << QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
            into << QString::number(line + firstLine - 1) + ": " + row.join('|');
            return true;
        };
    };
    QCOMPARE(csv::readCsvHere(whole, 1, collect(expected, 1)).error, csv::CsvError::None);
    for (std::size_t parts = 2; parts <= 8; ++parts) {
        QStringList seen;
        int firstLine = 1;
        for (const std::string_view part : csv::partsOfWholeRows(whole, parts)) {
            QCOMPARE(csv::readCsvHere(part, 1, collect(seen, firstLine)).error,
                     csv::CsvError::None);
            // Added after the part is read, because the handler needs the line on which that part
            // itself begins.
            firstLine += csv::linesOf(part);
        }
        // Rows lost, repeated, split or numbered wrongly at a cut all show up here.
        QCOMPARE(seen, expected);
    }
}

void TestCsvImport::tooManyRecordsImportNothing() {
    // The count alone is enough, without 999999 written records. The fixture would add two more,
    // 1000001 in total.
    OpenStore open(kUser + "[Web]\nNumber=999999\n");
    const csv::ImportPlan plan =
        csv::planImport(readFixture("browser_by_name.csv"), open.session().profile());
    QCOMPARE(plan.problem, csv::ImportProblem::TooManyRecords);
    // The import is refused as a whole, with no writes for a record that might still have had
    // room.
    QVERIFY(plan.writes.empty());
}

void TestCsvImport::lockedRecordsImportNothing() {
    // With the working copy put away, its counts would read as 0 and the records would be
    // numbered over those of the store.
    OpenStore open(kUser + "[Web]\nNumber=1\nSN1=kept\n");
    // Must come before the planning, which finds no records to number after once the session is
    // locked. The same fixture imports in other tests, so the refusal is due to the lock.
    QVERIFY(open.session().lock());
    const csv::ImportPlan plan =
        csv::planImport(readFixture("browser_by_name.csv"), open.session().profile());
    QCOMPARE(plan.problem, csv::ImportProblem::NoRecords);
    QVERIFY(plan.writes.empty());
}

void TestCsvImport::noteOfManyLinesImports() {
    // One record whose note is a great many line breaks: no more records than the file has
    // lines, but far more lines than records.
    constexpr std::size_t kLineBreaks = 50'000'000;
    std::string text = "name,url,username,password,note\nSite,u,n,p,\"";
    text.append(kLineBreaks, '\n');
    text += "end\"\n";
    OpenStore open(kUser);
    const csv::ImportPlan plan = csv::planImport(text, open.session().profile());
    QCOMPARE(plan.problem, csv::ImportProblem::None);
    QCOMPARE(plan.summary.added[0], 1);
    // The row is named once, however many line breaks it has.
    QCOMPARE(plan.summary.lineBreakLines, std::vector<int>{2});
}

void TestCsvImport::rowHandlerOutOfMemoryStopsTheReading() {
    // A row that does not fit in memory ends the reading with an error, rather than as an
    // exception through the parser's C frames.
    int rows = 0;
    const csv::CsvRead read =
        csv::readCsv("a,b\nc,d\ne,f\n", [&](int, std::span<const std::string_view>) -> bool {
            // Counts before it throws, so the failing call is included.
            if (++rows == 2)
                throw std::bad_alloc();
            return true;
        });
    QCOMPARE(read.error, csv::CsvError::OutOfMemory);
    QCOMPARE(read.errorLine, 2);
    // The third row must not reach the handler after the error.
    QCOMPARE(rows, 2);
}

// The same for a file parsed on threads of their own: out of memory names the row's line, any
// other exception comes out of readCsv once the threads have stopped.
void TestCsvImport::rowHandlerExceptionsOfALargeFile() {
    const std::string text =
        ("name,url,username,password,note\n" + browserRows(6000)).toStdString();
    // A plain int, so the counts below hold only as long as the handler is not called from several
    // threads at once.
    int rows = 0;
    const csv::CsvRead read =
        csv::readCsv(text, [&](int, std::span<const std::string_view>) -> bool {
            if (++rows == 5000)
                throw std::bad_alloc();
            return true;
        });
    QCOMPARE(read.error, csv::CsvError::OutOfMemory);
    QCOMPARE(read.errorLine, 5000);
    QCOMPARE(rows, 5000);

    // The handlers capture the counter by reference, and the second reading has to start from
    // zero.
    rows = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             csv::readCsv(text, [&](int, std::span<const std::string_view>) {
                                 if (++rows == 4500)
                                     throw std::runtime_error("handler failed");
                                 return true;
                             }));
    // No row is handed over after the one that threw, even though others may have been parsed
    // already.
    QCOMPARE(rows, 4500);
}

void TestCsvImport::onlyPlainFilesAreRead_data() {
    // Names the case and also the file made for it in the temporary folder. The device is given by
    // its full path and used as it is.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::newRow("a plain file") << QStringLiteral("file") << true;
    QTest::newRow("a link to a plain file") << QStringLiteral("link") << true;
    QTest::newRow("a named pipe") << QStringLiteral("pipe") << false;
    QTest::newRow("an endless device") << QStringLiteral("/dev/zero") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
}

void TestCsvImport::onlyPlainFilesAreRead() {
    QFETCH(QString, kind);
    QFETCH(bool, read);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::filesystem::path plain = folder.filePath("plain.csv").toStdString();
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before anything reads it.
    std::ofstream(plain) << "name,url,username,password,note\n";
    // The path at which a link, pipe or folder is created below. The plain file and the device
    // replace it with their own.
    std::filesystem::path file = folder.filePath(kind).toStdString();
    if (kind == "file")
        file = plain;
    else if (kind == "link")
        std::filesystem::create_symlink(plain, file);
    else if (kind == "pipe")
        QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    else if (kind == "folder")
        std::filesystem::create_directory(file);
    else
        file = kind.toStdString();

    // Read on a thread of its own, left to itself should it never end, so that a read that
    // waits for a pipe's writer or runs on forever fails the test instead of hanging it.
    auto done = std::make_shared<std::promise<bool>>();
    // The future comes from a promise and not from std::async, whose future would wait in its
    // destructor for the read to end and so hang the test after all.
    std::future<bool> reading = done->get_future();
    // The detached thread may outlive this function when the read does not end, so it holds its
    // own copy of the path and a share in the promise, not references to locals.
    std::thread([done, file] { done->set_value(csv::readImportFile(file).has_value()); }).detach();
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the pipe for writing releases a reader that waits for a writer, and closing it
        // at once gives that reader the end of the file, so its thread can finish.
        if (kind == "pipe")
            std::ofstream(file) << "";
        QFAIL("the read did not end");
    }
    // A refused file gives no value at all, which differs from the empty text of a file that was
    // read.
    QCOMPARE(reading.get(), read);
}

// Runs the tests with a core application and no display. The class is declared in this source
// file, so the moc output has to be included after it for its meta-object code to be compiled.
QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
