// The main window when things go wrong around it: a stalled encryptor, a termination while
// a failure is being reported, a working copy removed behind its back, a password that no
// keyboard can type.
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "mainwin/MainWindow.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>

using tessarind::identity::Identify;
using tessarind::identity::NwUser;
using tessarind::mainwin::Main;
using tessarind::testing::openForm;
using tessarind::testing::RecordedMessages;
using tessarind::testing::TestProgramFolder;

namespace {

const QString kSaveFailure = QStringLiteral("The change could not be saved.");
const QString kStillSaving = QStringLiteral("Saving the change is taking longer than it should. "
                                            "Wait for it?\n\nChoose No to give the change up.");

struct Started {
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    std::unique_ptr<Main> main;
    std::unique_ptr<QSignalSpy> ended;
};

Started start(const TestProgramFolder& folder,
              std::chrono::milliseconds saveWaitLimit = std::chrono::milliseconds(5000)) {
    Started started;
    auto services = tessarind::testing::testServices(started.messages);
    services.saveWaitLimit = saveWaitLimit;
    started.main = std::make_unique<Main>(folder.path(), services);
    started.ended = std::make_unique<QSignalSpy>(started.main.get(), &Main::programEnded);
    started.main->Form_Load();
    return started;
}

QStringList titles(const RecordedMessages& messages) {
    QStringList result;
    for (const auto& message : messages.all())
        result.append(message.title);
    return result;
}

} // namespace

class TestMainHardening : public QObject {
    Q_OBJECT

private slots:
    // While the first-run save waits for a stalled encryptor, what the user clicks is dropped
    // (the form's Exit, the main window's close), never run later; after the limit the user
    // chooses to wait on (the change is saved) or to give it up (nothing is stored).
    void aStalledSaveCanBeWaitedOnOrGivenUp_data() {
        QTest::addColumn<bool>("waitOn");
        QTest::newRow("wait on") << true;
        QTest::newRow("give up") << false;
    }
    void aStalledSaveCanBeWaitedOnOrGivenUp() {
        QFETCH(bool, waitOn);
        TestProgramFolder folder;
        Started s = start(folder, std::chrono::milliseconds(250));
        folder.stallCommits(waitOn ? 700 : 3000);
        // Waiting on is asked again after every further limit: always the same answer.
        for (int i = 0; i < 40; ++i)
            s.messages->answerNext(waitOn);
        auto* form = openForm<NwUser>(*s.main);
        QVERIFY(form != nullptr);
        auto* exit = form->findChild<QPushButton*>(QStringLiteral("cmdExit"));
        QVERIFY(exit != nullptr);
        // Clicks, types and closes as soon as the save is waiting.
        bool clickedWhileSaving = false;
        QTimer meddler;
        meddler.setInterval(10);
        connect(&meddler, &QTimer::timeout, form, [&] {
            if (!s.main->session().isSaving())
                return;
            meddler.stop();
            clickedWhileSaving = true;
            QTest::mouseClick(exit, Qt::LeftButton);
            QTest::keyClick(form, Qt::Key_X, Qt::AltModifier);
            QCloseEvent close;
            QCoreApplication::sendEvent(s.main.get(), &close);
        });
        meddler.start();

        QVERIFY(
            tessarind::testing::createUser(*s.main, QStringLiteral("Ann"), QStringLiteral("pw")));
        QVERIFY(clickedWhileSaving);
        // Nothing of what was clicked runs later either.
        QTest::qWait(150);
        QCOMPARE(s.ended->count(), 0);
        if (waitOn) {
            QVERIFY(!s.messages->texts().isEmpty());
            QCOMPARE(s.messages->texts().filter(kStillSaving), s.messages->texts());
            QVERIFY(s.main->isVisible());
            QVERIFY(folder.decipheredStore().find("UName=Ann") != std::string::npos);
        } else {
            QCOMPARE(s.messages->texts(), (QStringList{kStillSaving, kSaveFailure}));
            QVERIFY(openForm<NwUser>(*s.main) != nullptr);
            QVERIFY(folder.decipheredStore().empty());
            QVERIFY(folder.read("Tessarind.tmp").empty());
        }
        if (waitOn)
            s.main->Exit_Click();
        else
            QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(s.ended->count(), 1);
    }

    // The last change cannot be committed at exit (the store was removed and the encryptor
    // is gone): an Exit says so under the title every failure of ours has; a termination
    // signal ends the program without holding it up with a box.
    void aFailedLastChangeIsToldOnlyWhenNotTerminating_data() {
        QTest::addColumn<bool>("terminated");
        QTest::newRow("Exit") << false;
        QTest::newRow("termination signal") << true;
    }
    void aFailedLastChangeIsToldOnlyWhenNotTerminating() {
        QFETCH(bool, terminated);
        TestProgramFolder folder;
        folder.writeStore("[General]\nUName=Ann\nPWord=pw\n");
        Started s = start(folder);
        QVERIFY(tessarind::testing::logIn(*s.main, QStringLiteral("pw")));
        std::filesystem::remove(folder.file("Tessarind.ini"));
        std::filesystem::rename(folder.file("Varnox.exe"), folder.file("Varnox.away"));
        if (terminated)
            s.main->terminationRequested();
        else
            s.main->Exit_Click();
        QCOMPARE(s.ended->count(), 1);
        QCOMPARE(s.main->exitCode(), 1);
        if (terminated) {
            QVERIFY(s.messages->all().isEmpty());
        } else {
            QCOMPARE(s.messages->texts(),
                     QStringList{QStringLiteral("The last change could not be saved.")});
            QCOMPARE(titles(*s.messages), QStringList{QStringLiteral("Error")});
        }
    }

    // A store removed behind the program's back is committed again at exit.
    void aStoreRemovedWhileRunningIsThereAfterExit() {
        TestProgramFolder folder;
        const std::string stored = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=0\n";
        folder.writeStore(stored);
        Started s = start(folder);
        QVERIFY(tessarind::testing::logIn(*s.main, QStringLiteral("pw")));
        std::filesystem::remove(folder.file("Tessarind.ini"));
        s.main->Exit_Click();
        QVERIFY(s.messages->all().isEmpty());
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.decipheredStore() == stored);
    }

    // The working copy removed before the first user is saved: the user hears of it, and
    // the store holds the new user.
    void aRemovedWorkingCopyIsReportedAndWrittenAgain() {
        TestProgramFolder folder;
        Started s = start(folder);
        std::filesystem::remove(folder.file("Tessarind.tmp"));
        QVERIFY(
            tessarind::testing::createUser(*s.main, QStringLiteral("Ann"), QStringLiteral("pw")));
        QCOMPARE(s.messages->texts(),
                 QStringList{QStringLiteral("Tessarind.tmp was removed or changed by another "
                                            "program. It has been written again from the "
                                            "records Tessarind holds.")});
        QCOMPARE(titles(*s.messages), QStringList{QStringLiteral("Error")});
        QVERIFY(folder.decipheredStore().find("UName=Ann") != std::string::npos);
    }

    // A folder planted in the working copy's place cannot be replaced by a file: the user
    // hears that, not that it was written again, and that the change was not saved.
    void aWorkingCopyThatCannotBeWrittenAgainIsToldSo() {
        TestProgramFolder folder;
        Started s = start(folder);
        std::filesystem::remove(folder.file("Tessarind.tmp"));
        std::filesystem::create_directory(folder.file("Tessarind.tmp"));
        tessarind::testing::createUser(*s.main, QStringLiteral("Ann"), QStringLiteral("pw"));
        QCOMPARE(s.messages->texts(),
                 (QStringList{QStringLiteral("Tessarind.tmp cannot be written because something "
                                             "else is in its place. Remove it so that changes "
                                             "can be saved."),
                              kSaveFailure}));
        QCOMPARE(titles(*s.messages),
                 (QStringList{QStringLiteral("Error"), QStringLiteral("Error")}));
        QVERIFY(folder.decipheredStore().empty());
        QVERIFY(openForm<NwUser>(*s.main) != nullptr);
    }

    // One command hears it once, though it checks the working copy more than once (a
    // change reads the record's stored bytes, then saves), and a tab fill after it does not
    // repeat it; once the folder is gone the working copy is written again and saved.
    void aPlantedFolderIsToldOncePerCommand_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("change") << QStringLiteral("ChangeEnt");
        QTest::newRow("delete") << QStringLiteral("DeleteEntry");
    }
    void aPlantedFolderIsToldOncePerCommand() {
        QFETCH(QString, command);
        auto running = tessarind::testing::loggedInMain(
            "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\nUN1=ann\nPW1=p1\n"
            "PC1=p1\nSA1=bank.example\nNC1=\n");
        QVERIFY(running);
        Main& main = *running->main;
        QVERIFY(tessarind::testing::trigger(main, command.toLatin1().constData()));
        QDialog* dialog = main.openRecordDialog();
        QVERIFY(dialog != nullptr);
        if (QWidget* box = dialog->focusWidget())
            QTest::keyClicks(box, "x");
        // Planted while the dialog is open.
        std::filesystem::remove(running->folder.file("Tessarind.tmp"));
        std::filesystem::create_directory(running->folder.file("Tessarind.tmp"));
        const char* button = command == QLatin1String("ChangeEnt") ? "cmdAdd" : "cmdYes";
        QTest::mouseClick(tessarind::testing::child<QPushButton>(dialog, button), Qt::LeftButton);
        QTest::mouseClick(
            tessarind::testing::child<QPushButton>(
                dialog, command == QLatin1String("ChangeEnt") ? "cmdCancel" : "CmdNo"),
            Qt::LeftButton);
        QTRY_VERIFY(main.isEnabled());
        const QString notice = QStringLiteral("Tessarind.tmp cannot be written because "
                                              "something else is in its place. Remove it so "
                                              "that changes can be saved.");
        QVERIFY2(running->messages->texts().count(notice) == 1 &&
                     running->messages->texts().count(kSaveFailure) == 1,
                 qPrintable(running->messages->texts().join(" | ")));

        main.TabStrip1_Click();
        QCOMPARE(running->messages->texts().count(notice), 1);
        std::filesystem::remove(running->folder.file("Tessarind.tmp"));
        main.TabStrip1_Click();
        QVERIFY(running->folder.decipheredStore().find("SN1=Bank\n") != std::string::npos);
        QVERIFY(std::filesystem::is_regular_file(running->folder.file("Tessarind.tmp")));
        main.Exit_Click();
    }

    // Only a hand-edited store holds a password with a NUL: no login can match it, and
    // start-up says so before the login form waits in vain. Bytes that are not UTF-8 are read
    // in the Windows code page, where every byte is a character, and can be typed.
    void anUntypablePasswordIsToldAtStartUp_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("told");
        QTest::newRow("plain") << QByteArray("pw") << false;
        QTest::newRow("UTF-8 letters") << QByteArray("p\xC3\xA4\xE2\x82\xAC") << false;
        QTest::newRow("NUL") << QByteArray("p\0w", 3) << true;
        QTest::newRow("a byte that is not UTF-8") << QByteArray("p\xFFw") << false;
        QTest::newRow("cut UTF-8 sequence") << QByteArray("p\xE2\x82") << false;
        QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    }
    void anUntypablePasswordIsToldAtStartUp() {
        QFETCH(QByteArray, password);
        QFETCH(bool, told);
        TestProgramFolder folder;
        folder.writeStore("[General]\nUName=Ann\nPWord=" + password.toStdString() + "\n");
        Started s = start(folder);
        QVERIFY(openForm<Identify>(*s.main) != nullptr);
        QCOMPARE(s.messages->texts().size(), told ? 1 : 0);
        if (told)
            QVERIFY(s.messages->texts().first().contains(QStringLiteral("cannot be typed")));
        s.main->Exit_Click();
    }
};

QTEST_MAIN(TestMainHardening)
#include "tst_mainhardening.moc"
