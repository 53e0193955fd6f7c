// Start-up and shut-down of the main window against a real store in a temporary program
// folder: the identity hand-over, the caption, the failures, and every way out.
#include "forms/RecordGrid.h"
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "mainwin/MainWindow.h"
#include "platform/FileCalls.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/ScratchMount.h"
#include "support/TestProgramFolder.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

using tessarind::forms::RecordGrid;
using tessarind::identity::ChangeUserProfile;
using tessarind::identity::Identify;
using tessarind::identity::NwUser;
using tessarind::mainwin::Main;
using tessarind::testing::menuAction;
using tessarind::testing::openForm;
using tessarind::testing::RecordedMessages;
using tessarind::testing::TestProgramFolder;

namespace {

// Tests compare this with the shown message in full, so its spelling has to match the program's
// own text letter for letter.
const QString kStartUpFailure = QStringLiteral("An error has occured. This program will now exit.");

// Stores are compared with QVERIFY: a failure must not print the passwords in them.
constexpr const char* kBankPassword = "s3cret";
// Exits are checked by comparing the deciphered store with this text byte for byte, so key order,
// empty values and the last newline all count. Number=2 stands for the two records below it, which
// the web grid shows as three rows with its header. PW1 must stay equal to kBankPassword, which
// the login test expects in the password column.
constexpr std::string_view kAnnWithTwoSites = "[General]\n"
                                              "UName=Ann\n"
                                              "PWord=pw\n"
                                              "[Web]\n"
                                              "Number=2\n"
                                              "SN1=Bank\nSA1=bank.example\nUN1=ann\n"
                                              "PW1=s3cret\nNC1=main account\n"
                                              "SN2=Shop\nSA2=shop.example\nUN2=ann2\n"
                                              "PW2=\nNC2=\n";

// Every file of the folder with its bytes: what "no file was touched" compares.
std::map<std::string, std::string> snapshot(const TestProgramFolder& folder) {
    // The map sorts by file name, so two snapshots compare equal whatever order the folder lists
    // its entries in. A file added, removed or changed makes them differ; permissions are not part
    // of the comparison.
    std::map<std::string, std::string> files;
    for (const QString& name : folder.entries())
        files[name.toStdString()] = folder.read(name.toStdString());
    return files;
}

// Members are destroyed in reverse order: the spy goes first, then the window it watches, then
// this share of the messages. The window sits on the heap, so moving a Started leaves its address,
// and with it the spy's connection, as it was.
struct Started {
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    std::unique_ptr<Main> main;
    std::unique_ptr<QSignalSpy> ended;
};

// Builds the window and runs Form_Load in one go, so a start-up that fails has already ended the
// program when this returns. The tests declare their folder before the Started they get back,
// which keeps the folder on disk until the window is destroyed.
Started start(const TestProgramFolder& folder,
              std::function<void(const tessarind::forms::Message&)> whileShown = {}) {
    Started started;
    // The hook has to be in place before Form_Load, since the start-up messages it should observe
    // are shown during that call.
    started.messages->whileShown = std::move(whileShown);
    started.main =
        std::make_unique<Main>(folder.path(), tessarind::testing::testServices(started.messages));
    // The spy is attached before Form_Load because programEnded can be emitted inside it; attached
    // later, it would count 0 for a start-up that had failed.
    started.ended = std::make_unique<QSignalSpy>(started.main.get(), &Main::programEnded);
    started.main->Form_Load();
    return started;
}

} // namespace

// Qt Test runs the private slots one after another and calls a test once for each row of the slot
// with the same name plus _data. Each test makes its own folder and window, so nothing carries
// over from one to the next.
class TestMainStartUp : public QObject {
    Q_OBJECT
private slots:
    void firstRunShowsNwUser_data();
    void firstRunShowsNwUser();
    void loginOpensTheWindowOnlyForTheRightPassword();
    void captionNameIsCutTo255Characters();
    void malformedStoreEndsTheProgram_data();
    void malformedStoreEndsTheProgram();
    void unopenableStoreEndsTheProgram_data();
    void unopenableStoreEndsTheProgram();
    void folderOthersCanWriteEndsTheProgramUntouched();
    void aFolderThatCannotBeWrittenIsNamed();
    void aDiskThatIgnoresModesEndsTheProgramWithNoPlainText();
    void startAfterAnAbnormalEndRecoversOnce();
    void everyWayOutLeavesTheFolderAtRest_data();
    void everyWayOutLeavesTheFolderAtRest();
    void identityFormClosedWithoutAnswerEndsTheProgram();
    void countSpoiledBehindTheLoginFormEndsTheProgram();
    void secondStartTouchesNoFile();
    void failedChangeIsNeverCommittedLater();
    void profileChangeUpdatesTheCaption();
};

void TestMainStartUp::firstRunShowsNwUser_data() {
    QTest::addColumn<QByteArray>("store"); // empty: no store file at all
    QTest::newRow("no store yet") << QByteArray();
    // A store file without any key. It needs the newline because an empty byte array in this
    // column means that no file is written.
    QTest::newRow("empty store") << QByteArray("\n");
    QTest::newRow("a password but no name") << QByteArray("[General]\nPWord=old\n");
    // The name alone decides which form opens: with a missing or empty UName the first-run form
    // appears even though a password is stored.
    QTest::newRow("an empty name") << QByteArray("[General]\nUName=\nPWord=old\n");
}

void TestMainStartUp::firstRunShowsNwUser() {
    QFETCH(QByteArray, store);
    TestProgramFolder folder;
    if (!store.isEmpty())
        folder.writeStore(store.toStdString());
    Started s = start(folder);
    Main& main = *s.main;

    QVERIFY(s.messages->all().isEmpty());
    QVERIFY(openForm<NwUser>(main) != nullptr);
    QVERIFY(openForm<Identify>(main) == nullptr);
    // Until a user is known the window is both hidden and disabled, and its caption ends right
    // after the separator, with the space still there.
    QVERIFY(!main.isVisible());
    QVERIFY(!main.isEnabled());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | "));

    QVERIFY(tessarind::testing::createUser(main, QStringLiteral("Ann"), QStringLiteral("pw")));
    // Polled rather than checked once, since the event loop may have to run before the window
    // shows and before the answered form is gone.
    QTRY_VERIFY(main.isVisible());
    QVERIFY(main.isEnabled());
    QTRY_VERIFY(main.findChildren<NwUser*>().isEmpty());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | Ann"));

    // A new user has no records: only the header row, and only New applies.
    QCOMPARE(main.grid(tessarind::records::webCategory()).rows(), 1);
    QVERIFY(menuAction(main, "cmdNewEntry")->isEnabled());
    QVERIFY(!menuAction(main, "ChangeEnt")->isEnabled());
    QVERIFY(!menuAction(main, "DeleteEntry")->isEnabled());
    QVERIFY(!menuAction(main, "LaunchSite")->isEnabled());

    // The store is read only after the exit, when the folder must be at rest again, so the name
    // found in it has really been committed and is not just in the working copy.
    main.Exit_Click();
    QCOMPARE(s.ended->count(), 1);
    QVERIFY(folder.isAtRest());
    const std::string saved = folder.decipheredStore();
    QVERIFY(saved.find("UName=Ann") != std::string::npos);
}

void TestMainStartUp::loginOpensTheWindowOnlyForTheRightPassword() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    Started s = start(folder);
    Main& main = *s.main;

    Identify* login = openForm<Identify>(main);
    QVERIFY(login != nullptr);
    QVERIFY(openForm<NwUser>(main) == nullptr);
    QCOMPARE(tessarind::testing::child<QLineEdit>(login, "UName")->text(), QStringLiteral("Ann"));
    // The web-site grid fills while the form waits for the password.
    QVERIFY(QTest::qWaitForWindowExposed(login));
    // Two stored sites and the header row make three. The fill needs the event loop to run, hence
    // the polling, and it must finish without a password having been given.
    QTRY_COMPARE(main.grid(tessarind::records::webCategory()).rows(), 3);

    auto* typed = tessarind::testing::child<QLineEdit>(login, "PWord");
    auto* ok = tessarind::testing::child<QPushButton>(login, "cmdOK");
    // Differs from the stored pw only in the case of one letter, so an OK button that stays
    // disabled shows that the comparison is case-sensitive and is made while the user types.
    QTest::keyClicks(typed, QStringLiteral("pW"));
    QVERIFY(!ok->isEnabled());
    // Space would press a focused, enabled button. Sent to the disabled one it must not log in,
    // which the two checks after it confirm.
    QTest::keyClick(ok, Qt::Key_Space);
    QVERIFY(!main.isVisible());
    QVERIFY(!main.isEnabled());

    // Typed keys are added to what a line edit already holds, so the wrong attempt is removed
    // before the right password is entered.
    typed->clear();
    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QTRY_VERIFY(main.isVisible());
    QVERIFY(main.isEnabled());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | Ann"));

    const RecordGrid& web = main.grid(tessarind::records::webCategory());
    // Row 0 is the header, so record n is in row n. The columns run name, address, user name,
    // password: cell (2, 2) is UN2, ann2, and cell (1, 3) is PW1.
    QCOMPARE(web.rows(), 3);
    QCOMPARE(web.cellText(1, 0), QStringLiteral("Bank"));
    QCOMPARE(web.cellText(1, 1), QStringLiteral("bank.example"));
    QCOMPARE(web.cellText(2, 2), QStringLiteral("ann2"));
    QVERIFY(web.cellText(1, 3) == QString::fromLatin1(kBankPassword)); // never printed
    QVERIFY(menuAction(main, "ChangeEnt")->isEnabled());
    QVERIFY(menuAction(main, "DeleteEntry")->isEnabled());
    QVERIFY(menuAction(main, "LaunchSite")->isEnabled());

    // The window is laid out at 15 twips a pixel and cannot be resized.
    QCOMPARE(main.height(), 6200 / 15);
    QCOMPARE(main.findChild<QWidget*>(QStringLiteral("Frame1"))->height(), 5430 / 15);
    QCOMPARE(main.findChild<QWidget*>(QStringLiteral("TabStrip1"))->height(), 5070 / 15);
    QCOMPARE(main.minimumSize(), main.maximumSize());
}

void TestMainStartUp::captionNameIsCutTo255Characters() {
    // Two bytes a character: a cut by bytes would give half as many characters, or split one.
    const QString longName(300, QChar(0x00E9));
    TestProgramFolder folder;
    folder.writeStore("[General]\nUName=" + longName.toStdString() + "\nPWord=pw\n");
    Started s = start(folder);
    QVERIFY(tessarind::testing::logIn(*s.main, QStringLiteral("pw")));
    QTRY_VERIFY(s.main->isVisible());
    // left(255) counts UTF-16 units, and this letter takes one, so 255 of the 300 letters are
    // expected. They take 510 bytes in the store, where a limit of 255 bytes would fall in the
    // middle of the 128th letter.
    QCOMPARE(s.main->windowTitle(), QStringLiteral("Tessarind | ") + longName.left(255));
}

// Each row puts one bad record count into one section. A count has to be plain digits within the
// program's limit, so even a harmless-looking plus sign is refused.
void TestMainStartUp::malformedStoreEndsTheProgram_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("count");
    QTest::newRow("web: a word") << QByteArray("Web") << QByteArray("two");
    QTest::newRow("web: negative") << QByteArray("Web") << QByteArray("-1");
    QTest::newRow("web: fraction") << QByteArray("Web") << QByteArray("1.5");
    QTest::newRow("web: empty") << QByteArray("Web") << QByteArray("");
    QTest::newRow("web: too many") << QByteArray("Web") << QByteArray("1000001");
    // This is 2 to the power of 64, plus 1. A reader that let a 64-bit number wrap round would get
    // 1, which fits the single SN1 record in the store, and would accept it.
    QTest::newRow("web: huge") << QByteArray("Web") << QByteArray("18446744073709551617");
    // Found at start-up as well, before anyone logs in.
    QTest::newRow("e-mail: a word") << QByteArray("Email") << QByteArray("x");
    QTest::newRow("misc: a sign") << QByteArray("Misc") << QByteArray("+3");
}

void TestMainStartUp::malformedStoreEndsTheProgram() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, count);
    // The row "web: a word" gives a [Web] section with Number=two and SN1=x. Name and password are
    // valid in all rows, so the count is the only reason for start-up to fail.
    const std::string plain = "[General]\nUName=Ann\nPWord=pw\n[" + section.toStdString() +
                              "]\nNumber=" + count.toStdString() + "\nSN1=x\n";
    TestProgramFolder folder;
    folder.writeStore(plain);
    Started s = start(folder);

    QCOMPARE(s.messages->texts(), QStringList{kStartUpFailure});
    QCOMPARE(s.messages->all().first().title, QStringLiteral("Error"));
    QCOMPARE(s.messages->all().first().icon, QMessageBox::Critical);
    // The folder can be written: nothing is said about it.
    QCOMPARE(s.messages->all().first().detailLine, QString());
    // The program ends inside Form_Load, so the signal is already counted here without waiting.
    // Exit code 1 marks a failed start, where the ordinary ways out give 0.
    QCOMPARE(s.ended->count(), 1);
    QVERIFY(s.main->hasEnded());
    QCOMPARE(s.main->exitCode(), 1);
    QVERIFY(!s.main->isVisible());
    // No login form was opened behind the message.
    QVERIFY(s.main->findChildren<Identify*>().isEmpty());
    QVERIFY(folder.isAtRest());
    // Refusing a store must not repair or shorten it: the bad count is still there, byte for byte,
    // after the folder has been put to rest.
    QVERIFY(folder.decipheredStore() == plain);
}

void TestMainStartUp::unopenableStoreEndsTheProgram_data() {
    QTest::addColumn<bool>("removeEncryptor");
    QTest::newRow("no parked encryptor") << true;
    QTest::newRow("store file unreadable") << false;
}

// Both cases stop the start before a login form is of use, but they are told differently: a
// missing encryptor gets the general failure text, while something other than a file in the
// store's place is named.
void TestMainStartUp::unopenableStoreEndsTheProgram() {
    QFETCH(bool, removeEncryptor);
    TestProgramFolder folder;
    if (removeEncryptor) {
        folder.writeStore(kAnnWithTwoSites);
        std::filesystem::remove(folder.file("Tessarind.dat"));
    } else {
        // A directory with the store's name exists but cannot be read as a file, and this holds
        // for root too, which permission bits would not stop.
        std::filesystem::create_directory(folder.file("Tessarind.ini"));
    }
    Started s = start(folder);

    // A folder in the store's place is not a store file: start-up says which file it is.
    QCOMPARE(s.messages->texts(),
             QStringList{removeEncryptor ? kStartUpFailure
                                         : QStringLiteral("Tessarind.ini is a link or not a "
                                                          "regular file. Tessarind does not use "
                                                          "it and has changed no file.")});
    QCOMPARE(s.ended->count(), 1);
    QCOMPARE(s.main->exitCode(), 1);
    // A failed start leaves neither a plain working copy nor an encryptor under its running name.
    // The parked encryptor is still there exactly when the test had not removed it.
    const QStringList left = folder.entries();
    QVERIFY(!left.contains(QStringLiteral("Tessarind.tmp")));
    QVERIFY(!left.contains(QStringLiteral("Varnox.exe")));
    QCOMPARE(left.contains(QStringLiteral("Tessarind.dat")), !removeEncryptor);
}

// A program folder that others can write: said with the command that mends it, and no file
// touched on the way out.
void TestMainStartUp::folderOthersCanWriteEndsTheProgramUntouched() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    // Sets read, write and execute for owner, group and others. This comes before the snapshot, so
    // the snapshot shows the folder just as start-up finds it.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const auto before = snapshot(folder);
    Started s = start(folder);

    const QString path = QString::fromStdString(folder.path().string());
    QCOMPARE(s.messages->texts(),
             QStringList{path +
                         " can be changed by another user. Tessarind does not use it and "
                         "has changed no file. To mend it, run:\n\nchmod o-w " +
                         path});
    QCOMPARE(s.messages->all().first().icon, QMessageBox::Critical);
    QCOMPARE(s.ended->count(), 1);
    QCOMPARE(s.main->exitCode(), 1);
    QVERIFY(snapshot(folder) == before);
}

// A disk that gives new files more than owner-only access: said why and how to mend it, with
// no working copy left and the store as it was.
void TestMainStartUp::aDiskThatIgnoresModesEndsTheProgramWithNoPlainText() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    const auto before = snapshot(folder);
    // The object needs a name: a temporary would be destroyed at the semicolon, before start runs.
    // Declared ahead of s, it is also destroyed after the window.
    const tessarind::platform::filecalls::ScopedModeIgnoringDisk ignoringModes;
    Started s = start(folder);

    QCOMPARE(s.messages->texts(),
             QStringList{"The disk that holds " + QString::fromStdString(folder.path().string()) +
                         " does not keep file permissions, so other users could read the records "
                         "there. Tessarind has written no plain text. Mount the disk with "
                         "fmask=0077, or move the program folder to a disk that keeps file "
                         "permissions."});
    QCOMPARE(s.ended->count(), 1);
    QCOMPARE(s.main->exitCode(), 1);
    QVERIFY(snapshot(folder) == before);
}

// The folder as an abnormal end leaves it: the encryptor awake, the plain working copy still
// there. The next start says so once, tidies up and says that the plain text it found is
// gone; the start after that logs in as usual.
void TestMainStartUp::startAfterAnAbnormalEndRecoversOnce() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    // Renaming the parked file is what makes the encryptor look awake, so the test needs no real
    // crash to get this state.
    std::filesystem::rename(folder.file("Tessarind.dat"), folder.file("Varnox.exe"));
    folder.write("Tessarind.tmp", "[General]\nUName=left behind\n");
    {
        // The plain text is gone before the message waits for the user.
        QStringList plainWhileShown;
        // The hook refers to the list and the folder by reference; both are declared before failed
        // and so outlive it. It looks at the disk at the moment a message is shown, which a check
        // made after start has returned could not do.
        Started failed = start(folder, [&](const tessarind::forms::Message& message) {
            if (std::filesystem::exists(folder.file("Tessarind.tmp")))
                plainWhileShown.append(message.text);
        });
        QVERIFY(plainWhileShown.isEmpty());
        // The expected text comes from the program's own message function, given the full path of
        // the working copy, so a change of wording there needs no change here.
        const QString removed = tessarind::forms::workingCopyLeftBehindRemoved(
                                    QString::fromStdString(folder.file("Tessarind.tmp").string()))
                                    .text;
        // The order matters: first that start-up failed, then that the plain text left behind is
        // gone.
        QCOMPARE(failed.messages->texts(), (QStringList{kStartUpFailure, removed}));
        QCOMPARE(failed.ended->count(), 1);
    }
    // The failed window was destroyed with the block above, so this sees the folder after its
    // complete shut-down and before the next start wakes the encryptor again.
    QVERIFY(folder.isAtRest());
    QVERIFY(folder.decipheredStore() == kAnnWithTwoSites);

    Started next = start(folder);
    QVERIFY(next.messages->texts().isEmpty());
    QCOMPARE(next.ended->count(), 0);
    QVERIFY(openForm<Identify>(*next.main) != nullptr);
    // Ends the program by calling Form_Unload directly, so that path is also seen to put the
    // folder to rest.
    next.main->Form_Unload();
    QVERIFY(folder.isAtRest());
}

void TestMainStartUp::everyWayOutLeavesTheFolderAtRest_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("login form Exit") << QStringLiteral("Identify");
    QTest::newRow("first-run form Exit") << QStringLiteral("NwUser");
    QTest::newRow("menu File, Exit") << QStringLiteral("menu");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestMainStartUp::everyWayOutLeavesTheFolderAtRest() {
    QFETCH(QString, way);
    TestProgramFolder folder;
    // The first-run form opens only for a store without a name, so that way starts from a single
    // newline; the other three need Ann's store. The same text is expected back after the exit, as
    // none of the ways changes a record.
    const std::string plain =
        way == QLatin1String("NwUser") ? std::string("\n") : std::string(kAnnWithTwoSites);
    folder.writeStore(plain);
    Started s = start(folder);
    Main& main = *s.main;
    QVERIFY(!folder.isAtRest()); // running: the working copy is there

    if (way == QLatin1String("Identify") || way == QLatin1String("NwUser")) {
        // The casts bring both results to QDialog*, because a conditional expression cannot mix
        // two unrelated form pointers.
        QDialog* form = way == QLatin1String("Identify")
                            ? static_cast<QDialog*>(openForm<Identify>(main))
                            : static_cast<QDialog*>(openForm<NwUser>(main));
        QVERIFY(form != nullptr);
        QTest::mouseClick(tessarind::testing::child<QPushButton>(form, "cmdExit"), Qt::LeftButton);
        QVERIFY(!main.isVisible());
    } else {
        QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
        QTRY_VERIFY(main.isVisible());
        if (way == QLatin1String("menu"))
            menuAction(main, "Exit")->trigger();
        else
            QVERIFY(main.close());
    }

    // Whichever way was taken, the end is signalled once, with exit code 0 and no message to the
    // user.
    QCOMPARE(s.ended->count(), 1);
    QCOMPARE(main.exitCode(), 0);
    QVERIFY(s.messages->all().isEmpty());
    QVERIFY(folder.isAtRest());
    QVERIFY(folder.decipheredStore() == plain);
    QTRY_VERIFY(main.findChildren<QDialog*>().isEmpty());
    // A second way out after the first changes nothing.
    main.close();
    // The count stays at 1, so closing a window that has already ended does not run the shut-down
    // again.
    QCOMPARE(s.ended->count(), 1);
}

void TestMainStartUp::identityFormClosedWithoutAnswerEndsTheProgram() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    Started s = start(folder);
    Identify* login = openForm<Identify>(*s.main);
    QVERIFY(login != nullptr);
    // Finishes the dialog without a login or a click on Exit. The program has to take that as an
    // end, or it would be left running with no window to be seen; the end may come through the
    // event loop, hence the polling.
    login->done(QDialog::Rejected); // closed by other means than its own buttons
    QTRY_COMPARE(s.ended->count(), 1);
    QVERIFY(!s.main->isVisible());
    QVERIFY(folder.isAtRest());
}

void TestMainStartUp::aFolderThatCannotBeWrittenIsNamed() {
    // A read-only disk (root may write anywhere else).
    tessarind::testing::ScratchMount scratch(16 * 1024 * 1024);
    // Skipped rather than failed, because not being able to mount says nothing about the program.
    if (!scratch.isMounted())
        QSKIP("a file system of the test's own needs root or a user namespace");
    // The folder lies inside the mount and is declared after it, so it is removed before the mount
    // itself is taken down.
    TestProgramFolder folder(scratch.path());
    folder.writeStore(kAnnWithTwoSites);
    // Store and snapshot have to be made first, as nothing can be written once the disk is
    // read-only.
    const auto before = snapshot(folder);
    QVERIFY(scratch.setReadOnly(true));
    Started s = start(folder);
    // Made writable again before the first check: a failing check returns from the test at once,
    // and the folder could then not be cleaned up. The result is kept and checked further down for
    // the same reason.
    const bool wasReadOnly = scratch.setReadOnly(false);

    QCOMPARE(s.messages->texts(), QStringList{kStartUpFailure});
    QCOMPARE(s.messages->all().first().detailLine,
             QStringLiteral("Tessarind cannot write in its folder %1.")
                 .arg(QString::fromStdString(folder.path().string())));
    QCOMPARE(s.main->exitCode(), 1);
    QVERIFY(wasReadOnly);
    QVERIFY(snapshot(folder) == before);
}

void TestMainStartUp::countSpoiledBehindTheLoginFormEndsTheProgram() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    Started s = start(folder);
    Identify* login = openForm<Identify>(*s.main);
    QVERIFY(login != nullptr);
    // Changed by another hand before the grid is filled.
    QVERIFY(tessarind::records::ProfileAccess(s.main->session().workingCopyPath())
                .WriteProfileValue("Web", "Number", "2;"));
    // Start-up had accepted the count as 2, so the login form opened. The value is now "2;", which
    // begins with a digit but is not a whole number, and the program must end instead of showing
    // the window with a partly read grid.
    QVERIFY(tessarind::testing::logIn(*s.main, QStringLiteral("pw")));
    QCOMPARE(s.messages->texts(), QStringList{kStartUpFailure});
    QCOMPARE(s.ended->count(), 1);
    QVERIFY(!s.main->isVisible());
    QVERIFY(!login->isVisible());
    QVERIFY(folder.isAtRest());
}

void TestMainStartUp::secondStartTouchesNoFile() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    Started first = start(folder);
    QVERIFY(openForm<Identify>(*first.main) != nullptr);
    // Taken while the first instance is running, so it includes the working copy and the awake
    // encryptor that a second start must leave alone.
    const auto before = snapshot(folder);

    Started second = start(folder);
    QCOMPARE(second.messages->texts(),
             QStringList{QStringLiteral("Tessarind is already running from this folder.")});
    QCOMPARE(second.ended->count(), 1);
    QCOMPARE(second.main->exitCode(), 1);
    // The refused start opens no form at all, so there is nowhere to enter a password for a folder
    // that another instance is using.
    QVERIFY(second.main->findChildren<QDialog*>().isEmpty());
    QVERIFY(snapshot(folder) == before);
    // Destroying the refused window must not tidy up either: the working copy and encryptor belong
    // to the first instance, which still needs them. Hence the same comparison a second time.
    second.main.reset();
    QVERIFY(snapshot(folder) == before);

    // The first instance carries on undisturbed.
    QVERIFY(tessarind::testing::logIn(*first.main, QStringLiteral("pw")));
    QTRY_VERIFY(first.main->isVisible());
    first.main->Exit_Click();
    QVERIFY(folder.isAtRest());
}

void TestMainStartUp::failedChangeIsNeverCommittedLater() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    Started s = start(folder);
    QVERIFY(tessarind::testing::logIn(*s.main, QStringLiteral("pw")));
    QTRY_VERIFY(s.main->isVisible());

    // The running encryptor can no longer be started: the change is reported as not saved.
    const auto encryptor = folder.file("Varnox.exe");
    // Remembered before they are changed, so that the encryptor gets back exactly the permissions
    // it had.
    const auto permissions = std::filesystem::status(encryptor).permissions();
    // Read and write without execute: the file is still in its place, but the system refuses to
    // run it.
    std::filesystem::permissions(encryptor, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write);
    const std::array<tessarind::platform::IniEntry, 1> change{{{"General", "UName", "Bob"}}};
    // The save goes straight to the session and reports failure by its result. The working copy
    // must then hold the old text, without Bob, or a later commit would store a change the user
    // believes lost.
    QVERIFY(!s.main->session().save(change));
    QVERIFY(folder.read("Tessarind.tmp") == kAnnWithTwoSites);

    // With the encryptor back, the exit has nothing to commit that the user was told failed.
    std::filesystem::permissions(encryptor, permissions);
    s.main->Exit_Click();
    // An empty list here means that the exit showed no message, and the unchanged store below
    // means that UName is still Ann.
    QVERIFY(s.messages->texts().isEmpty());
    QCOMPARE(s.ended->count(), 1);
    QCOMPARE(s.main->exitCode(), 0);
    QVERIFY(folder.decipheredStore() == kAnnWithTwoSites);
}

void TestMainStartUp::profileChangeUpdatesTheCaption() {
    TestProgramFolder folder;
    folder.writeStore(kAnnWithTwoSites);
    Started s = start(folder);
    Main& main = *s.main;
    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QTRY_VERIFY(main.isVisible());

    QAction* open = menuAction(main, "chgUsrProf");
    QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    open->trigger();
    auto* dialog = openForm<ChangeUserProfile>(main);
    QVERIFY(dialog != nullptr);
    QVERIFY(!main.isEnabled());
    QVERIFY(dialog->isEnabled());
    // The disabled window's close box does nothing while the dialog is open.
    QVERIFY(!main.close());
    QCOMPARE(s.ended->count(), 0);
    QVERIFY(dialog->isVisible());

    // Only the name is edited. The caption must follow it as soon as the dialog has been answered,
    // without a new start.
    auto* name = tessarind::testing::child<QLineEdit>(dialog, "usrName");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Bob"));
    QTest::mouseClick(tessarind::testing::child<QPushButton>(dialog, "cmdChange"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | Bob"));
    QTRY_VERIFY(main.findChildren<ChangeUserProfile*>().isEmpty());

    // Cancel leaves the caption and enables the window again.
    open->trigger();
    // The first dialog has been destroyed by now, so the pointer has to be fetched again for the
    // one just opened.
    dialog = openForm<ChangeUserProfile>(main);
    QVERIFY(dialog != nullptr);
    QTest::mouseClick(tessarind::testing::child<QPushButton>(dialog, "cmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(main.isEnabled());
    QCOMPARE(main.windowTitle(), QStringLiteral("Tessarind | Bob"));

    main.Exit_Click();
    // The caption alone would not prove a save; finding the new name in the store after the exit
    // does.
    QVERIFY(folder.decipheredStore().find("UName=Bob") != std::string::npos);
}

// Supplies main() with the application object that widgets need, and runs the class above. The moc
// file is included after it because a Q_OBJECT class defined in a source file needs its generated
// code in the same file.
QTEST_MAIN(TestMainStartUp)
#include "tst_mainstartup.moc"
