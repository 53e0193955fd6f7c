/*
 * Checks the reading of ignore lists and the lines the program puts into them. rulesOf turns a
 * list's text into SyncIgnoreRules, and keepsLocalFilesOut judges whether those rules hold the
 * local files back for a program folder given relative to the sync root. withLocalFileLinesOnTop
 * produces the updated text, which is compared byte for byte and then parsed again, so writer and
 * reader are tested against each other. Nothing here touches the disk: included lists come from a
 * map.
 */
#include "sync/LocalFiles.h"
#include "sync/SyncIgnoreRules.h"

#include <QTest>

#include <map>

using tessarind::sync::keepsLocalFilesOut;
using tessarind::sync::localFileLines;
using tessarind::sync::SyncIgnoreRules;
using tessarind::sync::withLocalFileLinesOnTop;

namespace {

// The map is captured by value because the caller's argument may be a temporary, gone by the time
// an include is looked up. A path that is not in the map gives nullopt, the sign of a list that
// cannot be read.
SyncIgnoreRules rulesOf(const QString& text, const std::map<std::string, std::string>& files = {}) {
    return SyncIgnoreRules(text.toStdString(),
                           [files](const std::string& path) -> std::optional<std::string> {
                               const auto found = files.find(path);
                               if (found == files.end())
                                   return std::nullopt;
                               return found->second;
                           });
}

} // namespace

class TestSyncIgnoreRules : public QObject {
    Q_OBJECT
private slots:
    void judgesWhetherTheLocalFilesStayOut_data();
    void judgesWhetherTheLocalFilesStayOut();
    void followsIncludesRelativeToTheIncludingFile();
    void insertedLinesKeepEveryLineInItsOrder_data();
    void insertedLinesKeepEveryLineInItsOrder();
    void insertedLinesWinOverWhatFollows_data();
    void insertedLinesWinOverWhatFollows();
};

void TestSyncIgnoreRules::judgesWhetherTheLocalFilesStayOut_data() {
    QTest::addColumn<QString>("ignoreText");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("keptOut");

    // These five names are enough for "kept out". Tessarind.note is not among them, although the
    // inserted lines cover it too, as insertedLinesWinOverWhatFollows checks.
    const QString eachFile = "/Tessarind.tmp\n/Tessarind.tmp.new\n/Tessarind.ini.new\n"
                             "/Varnox.exe\n/Tessarind.dat\n";
    QTest::newRow("no patterns") << ""
                                 << "" << false;
    QTest::newRow("each file at the root") << eachFile << "" << true;
    // Only Tessarind.dat is left out: a single file that would sync makes the verdict false.
    QTest::newRow("each file, one missing")
        << "/Tessarind.tmp\n/Tessarind.tmp.new\n/Tessarind.ini.new\n/Varnox.exe\n"
        << "" << false;
    // A leading slash ties a pattern to the sync root, so "/Tessarind.tmp" does not match
    // keys/Tessarind.tmp.
    QTest::newRow("rooted patterns miss a program folder deeper down")
        << eachFile << "/keys" << false;
    QTest::newRow("unrooted patterns match at any depth")
        << "Tessarind.tmp\nTessarind.tmp.new\nTessarind.ini.new\nVarnox.exe\nTessarind.dat\n"
        << "/keys/home" << true;
    // The first pattern takes both Tessarind.tmp and Tessarind.tmp.new, the three question marks
    // take "exe", and [st] takes the "t" of Tessarind.dat.
    QTest::newRow("wildcards") << "Tessarind.tmp*\n*.ini.new\nVarnox.???\nTessarind.da[st]\n"
                               << "" << true;
    QTest::newRow("a star stops at a folder") << "/*/Tessarind.*\n/*/Varnox.exe\n"
                                              << "/a/b" << false;
    QTest::newRow("a double star does not") << "/**/Tessarind.*\n/**/Varnox.exe\n"
                                            << "/a/b" << true;
    // Braces nest: the inner list gives four Tessarind names and the outer one adds Varnox.exe.
    QTest::newRow("alternatives") << "{Tessarind.{tmp,tmp.new,ini.new,dat},Varnox.exe}\n"
                                  << "" << true;
    // A pattern that matches a folder covers what lies in it, so no file needs naming.
    QTest::newRow("the whole program folder") << "/keys\n"
                                              << "/keys" << true;
    QTest::newRow("a folder above it, with a trailing slash") << "keys/\n"
                                                              << "/keys/home" << true;
    QTest::newRow("a name only in another case") << "tessarind.*\nvarnox.exe\n"
                                                 << "" << false;
    // Each pattern carries its own prefix, and prefixes may be stacked, as (?d)(?i) shows.
    QTest::newRow("case ignored on request") << "(?i)tessarind.*\n(?d)(?i)varnox.exe\n"
                                             << "" << true;
    // The first match decides: Tessarind.tmp meets its negation before the star is tried. The next
    // row turns the two lines round and gets the opposite verdict.
    QTest::newRow("an earlier negation wins") << "!Tessarind.tmp\n*\n"
                                              << "" << false;
    QTest::newRow("a later negation does not") << "*\n!Tessarind.tmp\n"
                                               << "" << true;
    // The negation reaches the files inside the folder as well, so the star never gets to decide
    // about keys/Tessarind.tmp.
    QTest::newRow("a negated folder") << "!/keys\n*\n"
                                      << "/keys" << false;
    // The commented name decides nothing, the line of blanks is skipped, and blanks around a
    // pattern are trimmed.
    QTest::newRow("comments, blanks and crlf")
        << "// Tessarind.tmp\r\n  \r\n   Tessarind.*  \r\nVarnox.exe\r\n"
        << "" << true;
    // The list holds Tessarind.\*, which matches only a file whose name really ends in a star.
    QTest::newRow("an escaped star is a star") << "Tessarind.\\*\nVarnox.exe\n"
                                               << "" << false;
    QTest::newRow("a missing include") << "#include missing.txt\n"
                                       << "" << false;
    QTest::newRow("a byte-order mark") << "\xEF\xBB\xBF"
                                          "Tessarind.*\nVarnox.exe\n"
                                       << "" << true;
    // The range runs backwards; dropping that one line must not take the patterns after it along.
    QTest::newRow("a pattern the tool would refuse is skipped")
        << "[z-a]\nTessarind.*\nVarnox.exe\n"
        << "" << true;
}

void TestSyncIgnoreRules::judgesWhetherTheLocalFilesStayOut() {
    QFETCH(QString, ignoreText);
    QFETCH(QString, folder);
    QFETCH(bool, keptOut);
    QCOMPARE(keepsLocalFilesOut(rulesOf(ignoreText), folder.toStdString()), keptOut);
}

void TestSyncIgnoreRules::followsIncludesRelativeToTheIncludingFile() {
    // The include inside lists/all.txt says only "more.txt" but must be looked up as
    // "lists/more.txt", joined to the folder of the list that names it. The map has no plain
    // "more.txt", so a lookup from the root would find nothing.
    const std::map<std::string, std::string> files{
        {"lists/all.txt", "#include more.txt\n"},
        {"lists/more.txt", "Tessarind.*\nVarnox.exe\n"},
        {"loop.txt", "#include loop.txt\n"},
    };
    QVERIFY(keepsLocalFilesOut(rulesOf("#include lists/all.txt\n", files), ""));
    // A file that includes itself ends; its patterns decide nothing.
    QVERIFY(!keepsLocalFilesOut(rulesOf("#include loop.txt\n", files), ""));
}

void TestSyncIgnoreRules::insertedLinesKeepEveryLineInItsOrder_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("lineEnd");

    QTest::newRow("none") << ""
                          << "\n";
    QTest::newRow("lines") << "// mine\n!important.txt\n*\n"
                           << "\n";
    // The text comes back without a line end added: only the inserted lines get one.
    QTest::newRow("no last line end") << "*.log"
                                      << "\n";
    // The inserted lines take over the line ends already in use, so the list does not end up with
    // both kinds.
    QTest::newRow("crlf") << "*.log\r\n!keep.log\r\n"
                          << "\r\n";
}

void TestSyncIgnoreRules::insertedLinesKeepEveryLineInItsOrder() {
    QFETCH(QString, existing);
    QFETCH(QString, lineEnd);
    std::string expected;
    // The lines are taken from localFileLines, so this checks their place and line ends, not what
    // they say.
    for (const std::string& line : localFileLines("/keys"))
        expected += line + lineEnd.toStdString();
    expected += existing.toStdString();
    QCOMPARE(withLocalFileLinesOnTop(existing.toStdString(), "/keys"), expected);

    // After a byte-order mark, which stays first.
    const std::string marked = "\xEF\xBB\xBF" + existing.toStdString();
    QCOMPARE(withLocalFileLinesOnTop(marked, "/keys"), "\xEF\xBB\xBF" + expected);
}

void TestSyncIgnoreRules::insertedLinesWinOverWhatFollows_data() {
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("folder");

    // The lines must match exactly the program folder, whatever its name holds.
    QTest::newRow("root") << "!*\n"
                          << "";
    QTest::newRow("nested") << "!*\n"
                            << "/Private/keys";
    // Stars, brackets, braces, commas and backslashes mean something in a pattern, so the inserted
    // lines must escape them. The doubled backslash here is one in the name.
    QTest::newRow("special characters in the folder's name") << "!*\n"
                                                             << "/a*b/[old] {1,2}/back\\slash";
}

void TestSyncIgnoreRules::insertedLinesWinOverWhatFollows() {
    QFETCH(QString, existing);
    QFETCH(QString, folder);
    const std::string within = folder.toStdString();
    // Makes sure the row starts from a list that lets the files sync; otherwise the check after
    // the insertion would prove nothing.
    QVERIFY(!keepsLocalFilesOut(rulesOf(existing), within));
    const std::string updated = withLocalFileLinesOnTop(existing.toStdString(), within);
    const SyncIgnoreRules rules = rulesOf(QString::fromStdString(updated));
    QVERIFY(keepsLocalFilesOut(rules, within));
    // Only the program folder's own files: the store still syncs, and so do the files of a
    // folder whose name the special characters would otherwise match.
    const std::string folderPath = within.empty() ? std::string() : within.substr(1) + "/";
    // ignores() takes a path from the sync root without a leading slash: "/Private/keys" becomes
    // "Private/keys/", and the root folder adds nothing.
    QVERIFY(!rules.ignores(folderPath + "Tessarind.ini"));
    QVERIFY(rules.ignores(folderPath + "Tessarind.note"));
    QVERIFY(rules.ignores(folderPath + "Tessarind.ini.unreadable-20261225-101500"));
    // The conflict copies of the store have to travel like the store, so a broad "Tessarind.*"
    // line would be too much here.
    QVERIFY(!rules.ignores(folderPath + "Tessarind.sync-conflict-20261225-101500-ABCDEFG.ini"));
    // For a nested folder, a file of the same name at the sync root is not the program's and must
    // still sync. With an empty folder both are the same file.
    if (!within.empty())
        QVERIFY(!rules.ignores("Tessarind.tmp"));
    // A list inserted before the kept-aside files were added still passes the check.
    std::vector<std::string> older = localFileLines(within);
    // Relies on the newest line standing last in localFileLines; a line added after it would make
    // this drop the wrong one. keepsLocalFilesOut must not ask for what that line covers, or
    // folders with an older list would raise the concern again.
    older.pop_back();
    std::string olderText;
    for (const std::string& line : older)
        olderText += line + "\n";
    QVERIFY(keepsLocalFilesOut(rulesOf(QString::fromStdString(olderText + existing.toStdString())),
                               within));
    // Applies to the row with special characters: unescaped, the star in "a*b" would also match
    // the folder "aXb".
    if (within.find('*') != std::string::npos)
        QVERIFY(!rules.ignores("aXb/[old] {1,2}/back\\slash/Tessarind.tmp"));
}

QTEST_GUILESS_MAIN(TestSyncIgnoreRules)
#include "tst_syncignorerules.moc"
