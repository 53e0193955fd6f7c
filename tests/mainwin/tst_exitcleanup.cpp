// The end of the program when something stands in its way: an encryptor that stalls (given
// up by the user, or met by a termination signal) never holds the end up for long, and a
// working copy or encryptor that cannot be tidied away is reported, then and at the next
// start.
#include "forms/MessageService.h"
#include "mainwin/MainWindow.h"
#include "recorddialogs/RecordDialog.h"
#include "support/MainTestSupport.h"
#include "support/ScratchMount.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

using tessarind::mainwin::Main;
using tessarind::recorddialogs::RecordDialog;
using tessarind::testing::child;
using tessarind::testing::openForm;
using tessarind::testing::RecordedMessages;
using tessarind::testing::TestProgramFolder;

// When the termination signal comes during a stalled save.
enum class Moment { BeforeTheQuestion, WhileAsked, WhileABoxIsShown };
Q_DECLARE_METATYPE(Moment)

namespace {

const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\n"
                           "SA1=bank.example\nUN1=ann\nPW1=secret\nNC1=\n";

// Far longer than any bound of the program: only a stop ends such a commit.
constexpr int kStallMs = 120000;
// What "ends within a bound" allows, generously: the program's own limit is five seconds.
constexpr qint64 kEndBoundMs = 20000;
// The end's patience where the test is not about the program's own five seconds.
constexpr std::chrono::milliseconds kShortPatience{300};

QString path(const TestProgramFolder& folder, const char* name) {
    return QString::fromStdString(folder.file(name).string());
}

// The main window started over an existing folder, as the next start of the program.
struct Started {
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    std::unique_ptr<Main> main;
};

std::unique_ptr<Started> startIn(const TestProgramFolder& folder) {
    auto started = std::make_unique<Started>();
    started->main =
        std::make_unique<Main>(folder.path(), tessarind::testing::testServices(started->messages));
    started->main->Form_Load();
    return started;
}

// No plain text, no running encryptor, no unfinished store file: only what an install has.
bool tidied(const TestProgramFolder& folder) {
    QStringList names = folder.entries();
    names.removeAll("Tessarind.note");
    names.removeAll("stall.ms");
    names.removeAll("Varnox.real");
    return names == (QStringList{"Tessarind.dat", "Tessarind.ini"});
}

// Opens the change dialog of the first web site and types a new name into it; its Change
// button, for the caller to click (null when the dialog did not open).
QPushButton* renameTheFirstSite(Main& main) {
    if (!tessarind::testing::trigger(main, "ChangeEnt"))
        return nullptr;
    QPointer<RecordDialog> open = openForm<RecordDialog>(main);
    QLineEdit* name = open ? open->findChildren<QLineEdit*>().value(0) : nullptr;
    if (name == nullptr)
        return nullptr;
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Office"));
    return child<QPushButton>(open, "cmdAdd"); // the web-site dialog's Change
}

// Sends the termination request once `now` says so, looking every 10 ms.
void terminateWhen(QTimer& timer, Main& main, std::function<bool()> now) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &main, [&timer, &main, now = std::move(now)] {
        if (now()) {
            timer.stop();
            main.terminationRequested();
        }
    });
    timer.start();
}

bool aBoxIsShown() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible())
            return true;
    }
    return false;
}

} // namespace

class ExitCleanupTest : public QObject {
    Q_OBJECT

private slots:
    // The user gave up a stalled save, then exits: the end stops the encryptor after its
    // wait, and says nothing of a lost change, since the store holds what the window shows.
    void exitAfterAGivenUpSaveEndsWithinABound() {
        auto running = tessarind::testing::loggedInMain(
            kStore, QStringLiteral("pw"), [](tessarind::mainwin::MainServices& services) {
                services.saveWaitLimit = std::chrono::milliseconds(300);
                services.closePatience = kShortPatience;
            });
        QVERIFY(running != nullptr);
        Main& main = *running->main;
        running->folder.stallCommits(kStallMs);
        running->messages->answerNext(false);
        const tessarind::platform::IniEntry rename[] = {{"Web", "SN1", "Shop"}};
        QVERIFY(!main.session().save(rename));
        const qsizetype before = running->messages->all().size();

        QElapsedTimer ending;
        ending.start();
        QVERIFY(tessarind::testing::trigger(main, "Exit"));
        QTRY_VERIFY_WITH_TIMEOUT(main.hasEnded(), kEndBoundMs);
        QVERIFY(ending.elapsed() < kEndBoundMs);

        QCOMPARE(running->messages->texts().mid(before), QStringList{});
        QCOMPARE(main.exitCode(), 0);
        QVERIFY(tidied(running->folder));
        QVERIFY(!running->folder.entries().contains("Tessarind.note"));
        QVERIFY(running->folder.decipheredStore() == kStore);
    }

    // A termination signal (logout) during a stalled save, before the save's question or
    // while it is on screen: the end asks and shows nothing, stops the encryptor within its
    // bound and leaves the folder tidy; the next start says the last change may be lost.
    void terminationDuringAStalledSaveEndsWithinABound_data() {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<bool>("ownPatience"); // the program's own five seconds
        QTest::newRow("before the question") << Moment::BeforeTheQuestion << false;
        QTest::newRow("before the question, the program's own patience")
            << Moment::BeforeTheQuestion << true;
        QTest::newRow("while the question is asked") << Moment::WhileAsked << false;
        QTest::newRow("while a real question box is on screen")
            << Moment::WhileABoxIsShown << false;
    }
    void terminationDuringAStalledSaveEndsWithinABound() {
        QFETCH(Moment, moment);
        QFETCH(bool, ownPatience);
        const bool whileAsked = moment != Moment::BeforeTheQuestion;
        auto running = tessarind::testing::loggedInMain(
            kStore, QStringLiteral("pw"), [&](tessarind::mainwin::MainServices& services) {
                services.saveWaitLimit = std::chrono::milliseconds(whileAsked ? 300 : kStallMs);
                if (!ownPatience)
                    services.leavePatience = services.closePatience = kShortPatience;
                if (moment == Moment::WhileABoxIsShown)
                    services.messages = tessarind::forms::messageBoxes();
            });
        QVERIFY(running != nullptr);
        Main& main = *running->main;
        QPushButton* save = renameTheFirstSite(main);
        QVERIFY(save != nullptr);
        running->folder.stallCommits(kStallMs);

        QTimer signal;
        if (moment == Moment::WhileABoxIsShown) {
            // The box waits for an answer nobody gives: the end must close it.
            terminateWhen(signal, main, aBoxIsShown);
        } else if (moment == Moment::WhileAsked) {
            // Answered "wait on" by whoever was there; the signal lands meanwhile.
            running->messages->answerNext(true);
            running->messages->whileShown = [&main](const tessarind::forms::Message&) {
                main.terminationRequested();
            };
        } else {
            terminateWhen(signal, main, [&main] { return main.session().isSaving(); });
        }
        QElapsedTimer ending;
        ending.start();
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(main.hasEnded(), kEndBoundMs);
        QVERIFY(ending.elapsed() < kEndBoundMs);

        // Only the question that was on screen when the signal came; nothing after it.
        QCOMPARE(running->messages->all().size(), moment == Moment::WhileAsked ? 1 : 0);
        QCOMPARE(main.exitCode(), 1);
        QVERIFY(tidied(running->folder));
        QVERIFY(running->folder.decipheredStore() == kStore);

        running->folder.stallCommits(0);
        auto next = startIn(running->folder);
        QCOMPARE(next->messages->texts(),
                 QStringList{tessarind::forms::lastChangeMayBeLost().text});
        QVERIFY(!running->folder.entries().contains("Tessarind.note"));
        next->main->Form_Unload();
    }

    // The disk is slow but recovers within the end's patience: a termination signal during
    // the save, before its question or while the question is on screen, waits for it without
    // asking, and the change is kept; nothing says it may be lost.
    void aSaveThatEndsWithinThePatienceIsKeptAtATermination_data() {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("before the question") << Moment::BeforeTheQuestion;
        QTest::newRow("while a real question box is on screen") << Moment::WhileABoxIsShown;
    }
    void aSaveThatEndsWithinThePatienceIsKeptAtATermination() {
        QFETCH(Moment, moment);
        const bool boxShown = moment == Moment::WhileABoxIsShown;
        auto running = tessarind::testing::loggedInMain(
            kStore, QStringLiteral("pw"), [&](tessarind::mainwin::MainServices& services) {
                // The question's time comes during the stall, with or after the signal.
                services.saveWaitLimit = std::chrono::milliseconds(400);
                // Well beyond the stall, which starts before the signal.
                services.leavePatience = std::chrono::milliseconds(4000);
                if (boxShown)
                    services.messages = tessarind::forms::messageBoxes();
            });
        QVERIFY(running != nullptr);
        Main& main = *running->main;
        QPushButton* save = renameTheFirstSite(main);
        QVERIFY(save != nullptr);
        running->folder.stallCommits(1000);
        QTimer signal;
        if (boxShown)
            terminateWhen(signal, main, aBoxIsShown);
        else
            terminateWhen(signal, main, [&main] { return main.session().isSaving(); });
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(main.hasEnded(), kEndBoundMs);
        QVERIFY(!signal.isActive());

        QCOMPARE(main.exitCode(), 0);
        QVERIFY(tidied(running->folder));
        QVERIFY(!running->folder.entries().contains("Tessarind.note"));
        std::string changed = kStore;
        changed.replace(changed.find("SN1=Bank"), 8, "SN1=Office");
        QVERIFY(running->folder.decipheredStore() == changed);

        running->folder.stallCommits(0);
        auto next = startIn(running->folder);
        QCOMPARE(next->messages->texts(), QStringList{});
        next->main->Form_Unload();
    }

    // The disk turns read-only under the running program (as ext4 does on disk errors): the
    // exit cannot remove the plain working copy nor park the encryptor, and says both, with
    // where; the exit status says it too. Once the disk is writable again, the next start
    // tidies up and says what it removed.
    void aCleanUpThatFailsIsReported() {
        tessarind::testing::ScratchMount scratch(8 * 1024 * 1024);
        if (!scratch.isMounted())
            QSKIP("a file system of the test's own needs root or a user namespace");
        TestProgramFolder folder(scratch.path());
        folder.writeStore(kStore);
        auto started = startIn(folder);
        Main& main = *started->main;
        QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
        QTRY_VERIFY(main.isVisible());

        QVERIFY(scratch.setReadOnly(true));
        QVERIFY(tessarind::testing::trigger(main, "Exit"));
        QVERIFY(main.hasEnded());
        scratch.setReadOnly(false);
        QCOMPARE(started->messages->texts(),
                 (QStringList{
                     tessarind::forms::workingCopyLeftOnDisk(path(folder, "Tessarind.tmp")).text,
                     tessarind::forms::encryptorNotParked(path(folder, "Varnox.exe"),
                                                          QStringLiteral("Tessarind.dat"))
                         .text}));
        QCOMPARE(main.exitCode(), 1);
        QVERIFY(std::filesystem::exists(folder.file("Tessarind.tmp")));

        auto next = startIn(folder);
        QCOMPARE(next->messages->texts(),
                 (QStringList{
                     tessarind::forms::startUpFailure().text,
                     tessarind::forms::workingCopyLeftBehindRemoved(path(folder, "Tessarind.tmp"))
                         .text}));
        QVERIFY(folder.isAtRest());
        QVERIFY(folder.decipheredStore() == kStore);
    }
};

QTEST_MAIN(ExitCleanupTest)
#include "tst_exitcleanup.moc"
