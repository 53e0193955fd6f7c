/*
 * Builds a throwaway home folder, plants the marker files sync tools leave, and checks which tools
 * are seen to hold the program folder and which of them still call for a warning.
 * syncedFoldersHolding finds the roots; syncConcerns drops those already dealt with, either by
 * Syncthing's ignore file or by the text of accepted tools handed to it. addLocalFileLines acts on
 * one concern by writing that ignore file, and the next syncConcerns call shows the effect. The
 * last test reads the accepted tools back from a store.
 */
#include "support/TestProgramFolder.h"
#include "sync/LocalFiles.h"
#include "sync/StoredOption.h"
#include "sync/SyncConcerns.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;
using tessarind::platform::SyncedFolder;
using tessarind::platform::SyncTool;
using tessarind::sync::SyncConcern;
using tessarind::sync::syncConcerns;

namespace {

// Replaces a file that exists and makes its folders first. Binary mode keeps line ends as given,
// which the byte-for-byte comparisons below need. Written through a link, the text lands in the
// link's target.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A missing file reads as an empty string, the same as an empty one.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A home with a program folder two levels down: <home>/Sync/keys/Tessarind.
struct Tree {
    // The order of these members matters: home is made from dir and program from home, and members
    // are initialised as declared. The folder is deleted when the Tree goes.
    QTemporaryDir dir;
    fs::path home = fs::path(dir.path().toStdString());
    fs::path program = home / "Sync" / "keys" / "Tessarind";
    Tree() { fs::create_directories(program); }
};

} // namespace

class TestSyncConcerns : public QObject {
    Q_OBJECT
private slots:
    void findsTheToolsByTheirMarkers_data();
    void findsTheToolsByTheirMarkers();
    void takesTheNearestRootOfEachTool();
    void syncthingCountsUntilItsIgnoreFileKeepsTheFilesOut();
    void leavesAnIgnoreFileThatIsALinkAlone();
    void aToolWithoutAListCountsUntilTheUserWentOn();
    void readsTheAcceptedToolsFromTheEncipheredStore();
};

void TestSyncConcerns::findsTheToolsByTheirMarkers_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("isFolder");
    // An int instead of the enum, so that -1 can stand for "no tool expected".
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("root");

    QTest::newRow("syncthing, in the program folder")
        << "Sync/keys/Tessarind/.stfolder" << true << int(SyncTool::Syncthing)
        << "Sync/keys/Tessarind";
    QTest::newRow("syncthing, above it")
        << "Sync/.stfolder" << true << int(SyncTool::Syncthing) << "Sync";
    QTest::newRow("nextcloud") << "Sync/.sync_3f2a9b.db" << false << int(SyncTool::Nextcloud)
                               << "Sync";
    QTest::newRow("owncloud") << "Sync/keys/._sync_77aa01.db" << false << int(SyncTool::Nextcloud)
                              << "Sync/keys";
    QTest::newRow("dropbox") << "Sync/.dropbox" << false << int(SyncTool::Dropbox) << "Sync";
    // The empty root stands for the home folder itself, two levels above the program folder's
    // parent "keys" and its "Sync".
    QTest::newRow("dropbox's cache") << ".dropbox.cache" << true << int(SyncTool::Dropbox) << "";
    QTest::newRow("no marker, only a name like one") << "Sync/stfolder" << true << -1 << "";
    QTest::newRow("a marker beside the folder, not above it")
        << "Sync/keys/other/.stfolder" << true << -1 << "";
    // The name goes on after ".db", so it must not count as a journal.
    QTest::newRow("a journal of another shape") << "Sync/.sync_3f2a9b.db-wal" << false << -1 << "";
}

void TestSyncConcerns::findsTheToolsByTheirMarkers() {
    QFETCH(QString, marker);
    QFETCH(bool, isFolder);
    QFETCH(int, tool);
    QFETCH(QString, root);
    Tree tree;
    const fs::path markerPath = tree.home / marker.toStdString();
    if (isFolder)
        fs::create_directories(markerPath);
    else
        writeFile(markerPath, "");
    std::vector<SyncedFolder> expected;
    // An empty root is not appended: home / "" would end in a separator and compare unequal to
    // home.
    if (tool >= 0)
        expected.push_back(
            {SyncTool(tool), root.isEmpty() ? tree.home : tree.home / root.toStdString()});
    const auto found = tessarind::platform::syncedFoldersHolding(tree.program);
    QVERIFY(found == expected);
}

// Syncthing is marked twice, at home and at Sync/keys, and only the nearer root may be reported.
// Dropbox, marked at Sync, must still be found although another tool's root lies closer. The
// vectors are compared in order, so Syncthing has to come first.
void TestSyncConcerns::takesTheNearestRootOfEachTool() {
    Tree tree;
    fs::create_directories(tree.home / ".stfolder");
    fs::create_directories(tree.home / "Sync" / "keys" / ".stfolder");
    writeFile(tree.home / "Sync" / ".dropbox", "");
    const auto found = tessarind::platform::syncedFoldersHolding(tree.program);
    const std::vector<SyncedFolder> expected{{SyncTool::Syncthing, tree.home / "Sync" / "keys"},
                                             {SyncTool::Dropbox, tree.home / "Sync"}};
    QVERIFY(found == expected);
}

// The accepted text stays empty throughout, so a concern can go away only because syncConcerns
// reads the ignore file afresh on each call.
void TestSyncConcerns::syncthingCountsUntilItsIgnoreFileKeepsTheFilesOut() {
    Tree tree;
    const fs::path root = tree.home / "Sync";
    fs::create_directories(root / ".stfolder");
    std::vector<SyncConcern> concerns = syncConcerns(tree.program, "");
    QCOMPARE(concerns.size(), std::size_t(1));
    QCOMPARE(concerns[0].ignoreFile, root / ".stignore");
    // The path from the root to the program folder: <home>/Sync/keys/Tessarind under <home>/Sync
    // gives "/keys/Tessarind", with a leading slash and none at the end.
    QCOMPARE(concerns[0].folderWithinRoot, std::string("/keys/Tessarind"));

    // Created where missing.
    QVERIFY(tessarind::sync::addLocalFileLines(concerns[0]));
    QVERIFY(syncConcerns(tree.program, "").empty());
    std::string expected;
    for (const std::string& line : tessarind::sync::localFileLines("/keys/Tessarind"))
        expected += line + "\n";
    QCOMPARE(readFile(root / ".stignore"), expected);

    // Put first where the user's own lines would sync the files.
    writeFile(root / ".stignore", "!Tessarind.*\n// keep\n*.log\n");
    // The write above replaced the added lines, so the concern is back. The first pattern that
    // matches decides, and "!Tessarind.*" lets the files sync.
    concerns = syncConcerns(tree.program, "");
    QCOMPARE(concerns.size(), std::size_t(1));
    QVERIFY(tessarind::sync::addLocalFileLines(concerns[0]));
    // The user's lines follow unchanged, the comment and the negation included; their own order
    // carries meaning.
    QCOMPARE(readFile(root / ".stignore"), expected + "!Tessarind.*\n// keep\n*.log\n");
    QVERIFY(syncConcerns(tree.program, "").empty());
    // No side file may be left behind in the synced folder after the add.
    QVERIFY(!fs::exists(root / ".stignore.new"));
}

// Writing through the link would change a list that other folders may share, and putting a new
// file in its place would cut the link. The add must therefore report false and leave both the
// link and its target as they were.
void TestSyncConcerns::leavesAnIgnoreFileThatIsALinkAlone() {
    Tree tree;
    const fs::path root = tree.home / "Sync";
    fs::create_directories(root / ".stfolder");
    writeFile(tree.home / "shared-ignores", "*.log\n");
    fs::create_symlink(tree.home / "shared-ignores", root / ".stignore");
    const std::vector<SyncConcern> concerns = syncConcerns(tree.program, "");
    QCOMPARE(concerns.size(), std::size_t(1));
    QVERIFY(!tessarind::sync::addLocalFileLines(concerns[0]));
    QVERIFY(fs::is_symlink(root / ".stignore"));
    QCOMPARE(readFile(tree.home / "shared-ignores"), std::string("*.log\n"));

    // A linked list that does keep them out is read all the same.
    writeFile(tree.home / "shared-ignores", "Tessarind.*\nVarnox.exe\n");
    // The accepted text is still empty: the target's two patterns alone settle it, so reading
    // follows the link although writing does not.
    QVERIFY(syncConcerns(tree.program, "").empty());
}

void TestSyncConcerns::aToolWithoutAListCountsUntilTheUserWentOn() {
    Tree tree;
    writeFile(tree.home / "Sync" / ".dropbox", "");
    writeFile(tree.home / ".sync_1.db", "");
    QCOMPARE(syncConcerns(tree.program, "").size(), std::size_t(2));
    // Names are compared whole: "Dropboxer" must not accept Dropbox, and accepting Syncthing,
    // which has no marker here, removes nothing.
    QCOMPARE(syncConcerns(tree.program, "Dropboxer,Syncthing").size(), std::size_t(2));

    // withAcceptedTool returns the new text and the caller carries it on; here Dropbox goes and
    // Nextcloud is left.
    std::string accepted = tessarind::sync::withAcceptedTool("", SyncTool::Dropbox);
    const std::vector<SyncConcern> left = syncConcerns(tree.program, accepted);
    QCOMPARE(left.size(), std::size_t(1));
    QCOMPARE(int(left[0].tool), int(SyncTool::Nextcloud));

    accepted = tessarind::sync::withAcceptedTool(accepted, SyncTool::Nextcloud);
    // Accepting a tool a second time leaves the text as it was, so repeated answers do not make it
    // grow.
    QCOMPARE(tessarind::sync::withAcceptedTool(accepted, SyncTool::Dropbox), accepted);
    QVERIFY(syncConcerns(tree.program, accepted).empty());
}

// Asks three times: before the test has written a store, with the setting under [Options], and
// with a store that lacks it. The first and last both give an empty string, which syncConcerns
// takes as nothing accepted.
void TestSyncConcerns::readsTheAcceptedToolsFromTheEncipheredStore() {
    tessarind::testing::TestProgramFolder folder;
    const fs::path store = folder.file("Tessarind.ini");
    QCOMPARE(tessarind::sync::storedSyncWarningAccepted(store), std::string());
    folder.writeStore("[General]\r\nUName=alice\r\n[Options]\r\nClipboardSeconds=10\r\n"
                      "SyncWarningAccepted=Dropbox\r\n");
    QCOMPARE(tessarind::sync::storedSyncWarningAccepted(store), std::string("Dropbox"));
    folder.writeStore("[General]\r\nUName=alice\r\n");
    QCOMPARE(tessarind::sync::storedSyncWarningAccepted(store), std::string());
    // Nothing of the set is written by the look.
    QVERIFY(!fs::exists(folder.file("Tessarind.tmp")));
}

QTEST_GUILESS_MAIN(TestSyncConcerns)
#include "tst_syncconcerns.moc"
