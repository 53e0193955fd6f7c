// The warning at start-up when a sync tool keeps the program folder, before any plain text is
// written.
#include "mainwin/SyncStartUp.h"
#include "support/MainTestSupport.h"
#include "sync/LocalFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;
using tessarind::testing::RecordedMessages;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\n";

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path madeFolder(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    return folder;
}

// A synced folder with the program folder one level down, at <root>/keys.
struct SyncedProgramFolder {
    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString());
    fs::path programFolder = madeFolder(root / "keys");
    TestProgramFolder folder{programFolder};
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    // Whether a plain file of the set was on disk while a question was on screen.
    bool plainTextWhileAsked = false;

    explicit SyncedProgramFolder(const std::string& marker) {
        fs::create_directories(root / marker);
        folder.writeStore(kStore);
        messages->whileShown = [this](const tessarind::forms::Message&) {
            plainTextWhileAsked = plainTextWhileAsked || fs::exists(folder.file("Tessarind.tmp")) ||
                                  fs::exists(folder.file("Varnox.exe"));
        };
    }

    // Starts the program, answering its questions from `answers`; logs in when it goes on.
    std::unique_ptr<tessarind::mainwin::Main> start(std::initializer_list<bool> answers) {
        for (const bool answer : answers)
            messages->answerNext(answer);
        auto main = std::make_unique<tessarind::mainwin::Main>(
            folder.path(), tessarind::testing::testServices(messages));
        main->Form_Load();
        if (!main->hasEnded() && !tessarind::testing::logIn(*main, QStringLiteral("pw")))
            return nullptr;
        return main;
    }

    // The warnings asked or told (the login says nothing else in these tests).
    int warningsShown() const {
        int asked = 0;
        for (const auto& message : messages->all())
            asked += message.icon == QMessageBox::Warning ? 1 : 0;
        return asked;
    }
};

} // namespace

class TestSyncWarning : public QObject {
    Q_OBJECT
private slots:
    void syncthingGetsTheLinesOnYes();
    void syncthingIsAskedAgainAfterNo();
    void aLinkedIgnoreFileIsLeftForTheUser();
    void aToolWithoutAListEndsTheProgramOnYes();
    void aToolWithoutAListIsAskedOnceAfterNo();
    void aTerminationWhileAskingEndsWithoutOpening();
};

void TestSyncWarning::syncthingGetsTheLinesOnYes() {
    SyncedProgramFolder synced(".stfolder");
    fs::path ignoreFile = synced.root / ".stignore";
    { std::ofstream(ignoreFile) << "!*.tmp\n*.log\n"; }
    QVERIFY(tessarind::mainwin::syncWarningMayBeDue(synced.folder.path()));
    auto main = synced.start({true});
    QVERIFY(main && !main->hasEnded());
    QCOMPARE(synced.warningsShown(), 1);
    QVERIFY(synced.messages->texts().first().contains(QString::fromStdString(ignoreFile)));
    QVERIFY(!synced.plainTextWhileAsked);

    std::string expected;
    for (const std::string& line : tessarind::sync::localFileLines("/keys"))
        expected += line + "\n";
    QCOMPARE(readFile(ignoreFile), expected + "!*.tmp\n*.log\n");
    QTRY_VERIFY(main->isVisible());
    main->Form_Unload();
    main.reset();

    // The check passes by itself from now on.
    QVERIFY(!tessarind::mainwin::syncWarningMayBeDue(synced.folder.path()));
    main = synced.start({});
    QVERIFY(main && !main->hasEnded());
    QCOMPARE(synced.warningsShown(), 1);
}

void TestSyncWarning::syncthingIsAskedAgainAfterNo() {
    SyncedProgramFolder synced("Sub/.stfolder");
    // The marker is below the program folder's parent, not above it: no question.
    QVERIFY(!tessarind::mainwin::syncWarningMayBeDue(synced.folder.path()));
    fs::create_directories(synced.root / ".stfolder");

    auto main = synced.start({false});
    QVERIFY(main && !main->hasEnded());
    QCOMPARE(synced.warningsShown(), 1);
    QVERIFY(!fs::exists(synced.root / ".stignore"));
    main->Form_Unload();
    main.reset();

    main = synced.start({false});
    QVERIFY(main && !main->hasEnded());
    QCOMPARE(synced.warningsShown(), 2);
}

void TestSyncWarning::aLinkedIgnoreFileIsLeftForTheUser() {
    SyncedProgramFolder synced(".stfolder");
    { std::ofstream(synced.root / "shared-ignores") << "*.log\n"; }
    fs::create_symlink(synced.root / "shared-ignores", synced.root / ".stignore");
    auto main = synced.start({true});
    QVERIFY(main && !main->hasEnded());
    // Asked, then told which lines to add by hand; the link and its file stay as they were.
    QCOMPARE(synced.warningsShown(), 2);
    const QString told = synced.messages->texts().at(1);
    for (const std::string& line : tessarind::sync::localFileLines("/keys"))
        QVERIFY(told.contains(QString::fromStdString(line)));
    QVERIFY(fs::is_symlink(synced.root / ".stignore"));
    QCOMPARE(readFile(synced.root / "shared-ignores"), std::string("*.log\n"));
}

void TestSyncWarning::aToolWithoutAListEndsTheProgramOnYes() {
    SyncedProgramFolder synced(".dropbox");
    const std::string before = readFile(synced.folder.file("Tessarind.ini"));
    auto main = synced.start({true});
    QVERIFY(main && main->hasEnded());
    QCOMPARE(main->exitCode(), 0);
    QCOMPARE(synced.warningsShown(), 1);
    QVERIFY(synced.messages->texts().first().contains(QStringLiteral("Dropbox")));
    QVERIFY(!synced.plainTextWhileAsked);
    // Not a file of the set was touched.
    QVERIFY(synced.folder.isAtRest());
    QVERIFY(readFile(synced.folder.file("Tessarind.ini")) == before);
}

void TestSyncWarning::aToolWithoutAListIsAskedOnceAfterNo() {
    SyncedProgramFolder synced(".dropbox");
    auto main = synced.start({false});
    QVERIFY(main && !main->hasEnded());
    QTRY_VERIFY(main->isVisible());
    QCOMPARE(synced.warningsShown(), 1);
    main->Form_Unload();
    main.reset();
    QVERIFY(synced.folder.decipheredStore().find("SyncWarningAccepted=Dropbox") !=
            std::string::npos);

    // Remembered in the store; a second tool found later is asked about on its own.
    main = synced.start({});
    QVERIFY(main && !main->hasEnded());
    QCOMPARE(synced.warningsShown(), 1);
    main->Form_Unload();
    main.reset();
    { std::ofstream(synced.root / ".sync_0a1b.db") << ""; }
    main = synced.start({false});
    QVERIFY(main && !main->hasEnded());
    QCOMPARE(synced.warningsShown(), 2);
    QVERIFY(synced.messages->texts().last().contains(QStringLiteral("Nextcloud")));
    main->Form_Unload();
    main.reset();
    QVERIFY(synced.folder.decipheredStore().find("SyncWarningAccepted=Dropbox,Nextcloud") !=
            std::string::npos);
}

void TestSyncWarning::aTerminationWhileAskingEndsWithoutOpening() {
    SyncedProgramFolder synced(".dropbox");
    auto main = std::make_unique<tessarind::mainwin::Main>(
        synced.folder.path(), tessarind::testing::testServices(synced.messages));
    // A logout while the question is on screen closes it unanswered.
    synced.messages->whileShown = [&main](const tessarind::forms::Message&) {
        main->terminationRequested();
    };
    main->Form_Load();
    QVERIFY(main->hasEnded());
    QCOMPARE(synced.warningsShown(), 1);
    QVERIFY(synced.folder.isAtRest());
}

QTEST_MAIN(TestSyncWarning)
#include "tst_syncwarning.moc"
