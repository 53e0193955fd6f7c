// The lock of a logged-in main window over a real store: by its key, after idle time and
// with the desktop session's screen saver on a private session bus, each with an open dialog
// with and without a typed change (kept and given back after the unlock, on the same record);
// a commit at the lock that stalls; what the folder and the widgets hold while locked, and
// the login that ends it.
#include "forms/MessageService.h"
#include "forms/PasswordLineEdit.h"
#include "forms/RecordGrid.h"
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "mainwin/InputIdleTimer.h"
#include "mainwin/LockMessages.h"
#include "mainwin/MainWindow.h"
#include "platform/qt/SessionLockWatcher.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "records/Options.h"
#include "support/MainTestSupport.h"
#include "support/PrivateSessionBus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using tessarind::mainwin::InputIdleTimer;
using tessarind::mainwin::Main;
using tessarind::platform::SessionLockWatcher;
using tessarind::recorddialogs::RecordDialog;
using tessarind::testing::child;
using tessarind::testing::openForm;
using tessarind::testing::RunningMain;
using LockCause = Main::LockCause;

namespace {

// What is open when the lock comes: nothing, a change dialog as it opened or with a typed
// change, an add dialog with typed text, or the toolkit's file dialog (as Import and Export
// show it) with a typed name.
enum class OpenDialog { None, Unchanged, Typed, AddTyped, FileNameTyped };

const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=1\n"
                           "SN1=Bank\nSA1=bank.example\nUN1=ann-web\nPW1=web-secret\nNC1=web-note\n"
                           "[Email]\nNumber=2\n"
                           "SN1=Home\nPO1=pop.home\nSM1=smtp.home\nUN1=ann-mail\nPW1=mail-secret\n"
                           "NC1=mail-note\n"
                           "SN2=Work\nPO2=pop.work\nSM2=smtp.work\nUN2=ann-work\nPW2=work-secret\n"
                           "NC2=work-note\n";
const QStringList kRecordTexts{"Bank",        "bank.example", "ann-web",     "web-secret",
                               "web-note",    "Home",         "pop.home",    "ann-mail",
                               "mail-secret", "mail-note",    "work-secret", "Work"};
const std::string kIdleAfterAMinute = "[Options]\nIdleLockMinutes=1\n";
const std::string kNotWithTheSession = "[Options]\nLockWithSession=0\n";
const QString kStillSaving = QStringLiteral("Saving the change is taking longer than it should. "
                                            "Wait for it?\n\nChoose No to give the change up.");

// A minute of the idle option, in this test. The idle lock is switched on only once a
// dialog is ready, so a loaded machine needs no margin for opening it.
constexpr std::chrono::milliseconds kTestMinute{1500};
constexpr int kEmailTab = 1;

tessarind::testing::PrivateSessionBus* bus = nullptr;

// True when no widget of the program shows or holds a record's text.
bool noWidgetHoldsARecord() {
    for (const QWidget* widget : QApplication::allWidgets()) {
        if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
            for (const QString& text : kRecordTexts) {
                if (box->text().contains(text))
                    return false;
            }
        }
    }
    return true;
}

// The windows on screen other than the main window.
QList<QWidget*> visibleWindows() {
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windows.append(window);
    }
    return windows;
}

QLineEdit* firstBox(QWidget* dialog) {
    const QList<QLineEdit*> boxes = dialog->findChildren<QLineEdit*>();
    return boxes.isEmpty() ? nullptr : boxes.first();
}

// Turns the idle lock on after a minute, as the options dialog does: saved, then announced.
bool switchIdleLockOn(Main& main) {
    tessarind::records::Options options = tessarind::records::readOptions(main.session().profile());
    options.idleLockMinutes = 1;
    if (!main.session().save(tessarind::records::writeOptions(options)))
        return false;
    emit main.optionsChanged();
    return true;
}

} // namespace

Q_DECLARE_METATYPE(LockCause)
Q_DECLARE_METATYPE(OpenDialog)
Q_DECLARE_METATYPE(std::string)

class TestLock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lockKeepsNothingButTheStore_data();
    void lockKeepsNothingButTheStore();
    void keptChangeReopensOnItsRecord_data();
    void keptChangeReopensOnItsRecord();
    void keptProfileAndOptionsComeBack_data();
    void keptProfileAndOptionsComeBack();
    void wrongPasswordStaysLocked_data();
    void wrongPasswordStaysLocked();
    void vanishedStoreIsCommittedBeforeTheLock();
    void storeGoneWhileLockedComesBackAtUnlock();
    void lockWaitsForTheRunningCommit();
    void aLockKeyRightAfterTheSavingEnterIsKept();
    void aStalledCommitAtTheLockCanBeGivenUp_data();
    void aStalledCommitAtTheLockCanBeGivenUp();
    void clipboardSearchAndShownPasswordsAreClearedAtLock_data();
    void clipboardSearchAndShownPasswordsAreClearedAtLock();
    void changedOptionsTakeEffect_data();
    void changedOptionsTakeEffect();
    void exitFromTheLockedLoginLeavesTheFolderAtRest();

private:
    // A logged-in main window over kStore plus `options` that hears the private bus, with
    // the e-mail tab selected.
    std::unique_ptr<RunningMain>
    startMain(const std::string& options,
              std::chrono::milliseconds saveWaitLimit = std::chrono::milliseconds(5000));
    // Locks as `cause` does; the key is typed into `box`, or into the grid.
    void lockBy(LockCause cause, Main& main, QWidget* box);
    void verifyLockedAway(const RunningMain& running, const std::string& store);

    int connections_ = 0;
    // The last started main window's session lock watcher.
    std::shared_ptr<SessionLockWatcher> watcher_;
};

void TestLock::initTestCase() {
    bus = new tessarind::testing::PrivateSessionBus;
    QVERIFY(bus->isRunning());
}

void TestLock::cleanupTestCase() {
    delete bus;
    bus = nullptr;
}

std::unique_ptr<RunningMain> TestLock::startMain(const std::string& options,
                                                 std::chrono::milliseconds saveWaitLimit) {
    const QString name = QStringLiteral("tessarind-test-lock-%1").arg(++connections_);
    auto running = tessarind::testing::loggedInMain(
        kStore + options, QStringLiteral("pw"),
        [this, name, saveWaitLimit](tessarind::mainwin::MainServices& services) {
            watcher_ = std::make_shared<SessionLockWatcher>([name] {
                return SessionLockWatcher::Buses{bus->connect(name), std::nullopt};
            });
            services.sessionLock = watcher_;
            services.idleLockMinute = kTestMinute;
            services.saveWaitLimit = saveWaitLimit;
        });
    if (!running)
        return running;
    // A call on the watcher's connection returns once the bus has its earlier requests, the
    // watcher's match rules among them: a signal sent from now on reaches it.
    bus->connect(name).interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    tessarind::testing::clickTab(*running->main, kEmailTab);
    return running;
}

void TestLock::lockBy(LockCause cause, Main& main, QWidget* box) {
    switch (cause) {
    case LockCause::Command:
        // The key, typed where the user is: the open dialog, or the grid.
        QTest::keyClick(box != nullptr ? box : static_cast<QWidget*>(main.currentGrid()), Qt::Key_L,
                        Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case LockCause::Session:
        QVERIFY(bus->sendScreenSaverActive(true));
        break;
    case LockCause::Idle:
        break;
    }
}

void TestLock::verifyLockedAway(const RunningMain& running, const std::string& store) {
    const Main& main = *running.main;
    QVERIFY(main.isLocked());
    QVERIFY(!main.isVisible());
    // The store holds everything; the folder stays held by the running encryptor.
    QCOMPARE(running.folder.entries(), (QStringList{"Tessarind.ini", "Varnox.exe"}));
    QVERIFY(running.folder.decipheredStore() == store);
    // No record lies in the folder in plain text (the store is enciphered).
    const std::string onDisk = running.folder.read("Tessarind.ini");
    for (const QString& text : kRecordTexts)
        QVERIFY2(onDisk.find(text.toStdString()) == std::string::npos, "a record's text");
    for (const auto& category : tessarind::records::categories())
        QCOMPARE(main.grid(category).rows(), 1);
    // Only the login form is left on screen, and no box holds a record.
    QTRY_COMPARE(visibleWindows().size(), 1);
    QVERIFY(openForm<tessarind::identity::Identify>(main) != nullptr);
    QTRY_VERIFY(noWidgetHoldsARecord());
}

void TestLock::lockKeepsNothingButTheStore_data() {
    QTest::addColumn<LockCause>("cause");
    QTest::addColumn<OpenDialog>("dialog");
    QTest::addColumn<std::string>("options");
    QTest::addColumn<bool>("locks");

    const std::string none;
    struct Trigger {
        const char* name;
        LockCause cause;
        std::string options;
    };
    // No lock asks or waits: a dialog with a typed change is closed and comes back after the
    // unlock. On the real idle timer from the login; with a dialog, the idle lock is switched
    // on once the dialog is ready.
    for (const Trigger& trigger :
         {Trigger{"key", LockCause::Command, none}, Trigger{"session", LockCause::Session, none},
          Trigger{"idle", LockCause::Idle, none}}) {
        const QByteArray name(trigger.name);
        const std::string noDialogOptions =
            trigger.cause == LockCause::Idle ? kIdleAfterAMinute : trigger.options;
        QTest::newRow(name + ", no dialog")
            << trigger.cause << OpenDialog::None << noDialogOptions << true;
        QTest::newRow(name + ", unchanged dialog")
            << trigger.cause << OpenDialog::Unchanged << trigger.options << true;
        QTest::newRow(name + ", typed change kept")
            << trigger.cause << OpenDialog::Typed << trigger.options << true;
        QTest::newRow(name + ", typed new record kept")
            << trigger.cause << OpenDialog::AddTyped << trigger.options << true;
        // A name typed into a file dialog is no change of ours.
        QTest::newRow(name + ", file name typed")
            << trigger.cause << OpenDialog::FileNameTyped << trigger.options << true;
    }
    QTest::newRow("session, option off")
        << LockCause::Session << OpenDialog::None << kNotWithTheSession << false;
}

void TestLock::lockKeepsNothingButTheStore() {
    QFETCH(LockCause, cause);
    QFETCH(OpenDialog, dialog);
    QFETCH(std::string, options);
    QFETCH(bool, locks);
    auto running = startMain(options);
    QVERIFY(running != nullptr);
    Main& main = *running->main;

    QPointer<QDialog> open;
    QLineEdit* box = nullptr;
    QString typed;
    QString valueOfN;
    if (dialog == OpenDialog::FileNameTyped) {
        // As Import and Export show it, over the main window.
        auto* files = new QFileDialog(&main);
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->setAcceptMode(QFileDialog::AcceptSave);
        files->setWindowModality(Qt::ApplicationModal);
        files->show();
        open = files;
        box = child<QLineEdit>(files, "fileNameEdit");
    } else if (dialog != OpenDialog::None) {
        QVERIFY(tessarind::testing::trigger(main, dialog == OpenDialog::AddTyped ? "cmdNewEntry"
                                                                                 : "ChangeEnt"));
        auto* record = openForm<RecordDialog>(main);
        QVERIFY(record != nullptr);
        valueOfN = record->ValofN;
        open = record;
        box = firstBox(open);
    }
    if (open) {
        QVERIFY(QTest::qWaitForWindowActive(open));
        QVERIFY(box != nullptr);
        if (dialog != OpenDialog::Unchanged) {
            QTest::keyClicks(box, QStringLiteral("x"));
            typed = box->text();
            // A password typed as well: it is never kept.
            if (auto* password = open->findChild<tessarind::forms::PasswordLineEdit*>())
                QTest::keyClicks(password, QStringLiteral("typed-pw"));
        }
    }
    // What the store holds while locked: the options as the row set them.
    std::string store = kStore + options;
    if (cause == LockCause::Idle && open) {
        QVERIFY(switchIdleLockOn(main));
        store = running->folder.decipheredStore();
    }
    // Each lock request that comes, whether or not it locks.
    QSignalSpy sessionLocked(watcher_.get(), &SessionLockWatcher::sessionLocked);
    lockBy(cause, main, box);

    if (!locks) {
        QTRY_VERIFY(!sessionLocked.isEmpty());
        QVERIFY(!main.isLocked());
        QVERIFY(QFile::exists(running->folder.file("Tessarind.tmp")));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(main.isLocked(), static_cast<int>(3 * kTestMinute.count()));
    // Nothing was asked, and the dialog is gone with the records.
    QVERIFY(running->messages->all().isEmpty());
    verifyLockedAway(*running, store);
    // The right password deciphers the store afresh and shows the same tab.
    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QVERIFY(!main.isLocked());
    QVERIFY(main.isVisible());
    QVERIFY(QFile::exists(running->folder.file("Tessarind.tmp")));
    QCOMPARE(main.findChild<QTabBar*>(QStringLiteral("TabStrip1"))->currentIndex(), kEmailTab);
    const auto& email = tessarind::records::categories()[kEmailTab];
    QCOMPARE(main.grid(email).rows(), 3);
    QCOMPARE(main.grid(email).cellText(2, 0), QStringLiteral("Work"));

    auto* reopened = openForm<RecordDialog>(main);
    if (dialog != OpenDialog::Typed && dialog != OpenDialog::AddTyped) {
        // Only a dialog with typed text comes back.
        QVERIFY(reopened == nullptr);
        QVERIFY(running->messages->all().isEmpty());
        return;
    }
    // The dialog comes back on the same record with what was typed into its plain boxes;
    // its password boxes hold what the record holds, not what was typed.
    QVERIFY(reopened != nullptr);
    QCOMPARE(reopened->purpose(), dialog == OpenDialog::AddTyped ? RecordDialog::Purpose::Add
                                                                 : RecordDialog::Purpose::Change);
    QCOMPARE(reopened->ValofN, valueOfN);
    QCOMPARE(firstBox(reopened)->text(), typed);
    auto* password = reopened->findChild<tessarind::forms::PasswordLineEdit*>();
    QVERIFY(password != nullptr);
    QVERIFY(password->text() != QLatin1String("typed-pw") &&
            !password->text().contains(QLatin1String("typed-pw")));
    if (dialog == OpenDialog::AddTyped)
        QVERIFY(password->text().isEmpty());
    else
        QVERIFY(password->text() == main.grid(email).cellText(valueOfN.toInt(), 4));
    QVERIFY(running->messages->all().isEmpty());
}

void TestLock::keptChangeReopensOnItsRecord_data() {
    QTest::addColumn<std::string>("emailWhileLocked"); // the e-mail section another program wrote
    QTest::addColumn<int>("record");                   // where the change reopens; 0: gone
    const std::string home = "SN1=Home\nPO1=pop.home\nSM1=smtp.home\nUN1=ann-mail\n"
                             "PW1=mail-secret\nNC1=mail-note\n";
    const std::string work = "PO{n}=pop.work\nSM{n}=smtp.work\nUN{n}=ann-work\n"
                             "PW{n}=work-secret\nNC{n}=work-note\n";
    const auto workAs = [&work](char number) {
        // Copied piece by piece rather than replaced in place: GCC 12 warns falsely
        // (-Wrestrict) on the in-place replace.
        const std::string pattern = "SN{n}=Work\n" + work;
        std::string text;
        std::size_t from = 0;
        for (std::size_t at = pattern.find("{n}"); at != std::string::npos;
             from = at + 3, at = pattern.find("{n}", from)) {
            text.append(pattern, from, at - from);
            text += number;
        }
        text.append(pattern, from);
        return text;
    };
    // A merge deletes nothing and adds what it did not hold beside it: the record stays
    // where it was, unless its edit made elsewhere took its place.
    QTest::newRow("still there") << "[Email]\nNumber=2\n" + home + workAs('2') << 2;
    QTest::newRow("the record before it deleted elsewhere")
        << "[Email]\nNumber=1\n" + workAs('1') << 2;
    QTest::newRow("renamed elsewhere") << "[Email]\nNumber=2\n" + home + "SN2=Works\n" +
                                              workAs('2').substr(std::string("SN2=Work\n").size())
                                       << 2;
    QTest::newRow("deleted elsewhere") << "[Email]\nNumber=1\n" + home << 2;
    std::string edited = workAs('2');
    edited.replace(edited.find("work-secret"), 11, "new-secret");
    QTest::newRow("edited elsewhere") << "[Email]\nNumber=2\n" + home + edited << 0;
}

// A change dialog open on the second e-mail record at the lock; while locked another program
// of the user (a sync tool, a restored backup) replaces the store.
void TestLock::keptChangeReopensOnItsRecord() {
    QFETCH(std::string, emailWhileLocked);
    QFETCH(int, record);
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    main.currentGrid()->setCurrentRow(2);
    QVERIFY(tessarind::testing::trigger(main, "ChangeEnt"));
    QPointer<RecordDialog> open = openForm<RecordDialog>(main);
    QVERIFY(open != nullptr);
    QCOMPARE(open->ValofN, QStringLiteral("2"));
    QLineEdit* name = firstBox(open);
    name->deselect();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" Ltd"));
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QVERIFY(main.isLocked());
    QVERIFY(open.isNull() || !open->isVisible());

    const std::string web = kStore.substr(0, kStore.find("[Email]"));
    running->folder.writeStore(web + emailWhileLocked);
    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QVERIFY(!main.isLocked());
    auto* reopened = openForm<RecordDialog>(main);
    QVERIFY(reopened != nullptr);
    QCOMPARE(firstBox(reopened)->text(), QStringLiteral("Work Ltd"));
    if (record > 0) {
        QVERIFY(running->messages->all().isEmpty());
        QCOMPARE(reopened->purpose(), RecordDialog::Purpose::Change);
        QCOMPARE(reopened->ValofN, QString::number(record));
        QVERIFY(reopened->findChild<tessarind::forms::PasswordLineEdit*>()->text() ==
                QLatin1String("work-secret"));
        return;
    }
    // Gone (or no longer the record that was open): the text is offered as a new record,
    // and the user is told why.
    QCOMPARE(running->messages->texts(), QStringList{tessarind::mainwin::changedRecordGone().text});
    QCOMPARE(reopened->purpose(), RecordDialog::Purpose::Add);
    QVERIFY(reopened->findChild<tessarind::forms::PasswordLineEdit*>()->text().isEmpty());
    // Adding it keeps it, after every record the store now holds.
    const int count = main.currentGrid()->rows() - 1;
    QTest::mouseClick(child<QPushButton>(reopened, "cmdAdd"), Qt::LeftButton);
    QTRY_COMPARE(main.currentGrid()->rows(), count + 2);
    QCOMPARE(main.currentGrid()->cellText(count + 1, 0), QStringLiteral("Work Ltd"));
}

void TestLock::keptProfileAndOptionsComeBack_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog"); // its objectName, or empty for the profile dialog
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("new user name") << "chgUsrProf" << QString() << "usrName"
                                   << "Annie";
    QTest::newRow("idle minutes") << "ShowOptions"
                                  << "OptionsDialog"
                                  << "spnIdleLockMinutes"
                                  << "7";
}

void TestLock::keptProfileAndOptionsComeBack() {
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QVERIFY(tessarind::testing::trigger(main, command.toLatin1().constData()));
    // The one on screen: the one the lock closed may not be deleted yet.
    const auto openDialog = [&]() -> QDialog* {
        if (dialog.isEmpty())
            return openForm<tessarind::identity::ChangeUserProfile>(main);
        for (QDialog* found : main.findChildren<QDialog*>(dialog)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    };
    QDialog* open = openDialog();
    QVERIFY(open != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(open));
    if (auto* number = open->findChild<QSpinBox*>(box)) {
        number->selectAll();
        QTest::keyClicks(number, typed);
    } else {
        auto* line = open->findChild<QLineEdit*>(box);
        QVERIFY(line != nullptr);
        line->selectAll();
        QTest::keyClicks(line, typed);
    }
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QVERIFY(main.isLocked());
    QVERIFY(running->messages->all().isEmpty());
    QTRY_COMPARE(visibleWindows().size(), 1);

    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QTRY_VERIFY(openDialog() != nullptr);
    if (auto* number = openDialog()->findChild<QSpinBox*>(box))
        QCOMPARE(number->value(), typed.toInt());
    else
        QCOMPARE(openDialog()->findChild<QLineEdit*>(box)->text(), typed);
    // Nothing of it was saved.
    QVERIFY(running->folder.decipheredStore() == kStore);
}

void TestLock::wrongPasswordStaysLocked_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("case differs") << QStringLiteral("PW");
    QTest::newRow("a blank more") << QStringLiteral("pw ");
    QTest::newRow("nothing") << QString();
}

void TestLock::wrongPasswordStaysLocked() {
    QFETCH(QString, password);
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QVERIFY(main.isLocked());
    auto* form = openForm<tessarind::identity::Identify>(main);
    QVERIFY(form != nullptr);
    QVERIFY(!tessarind::testing::logIn(main, password));
    QTest::keyClick(child<QLineEdit>(form, "PWord"), Qt::Key_Return);
    QVERIFY(main.isLocked());
    verifyLockedAway(*running, kStore);
}

void TestLock::vanishedStoreIsCommittedBeforeTheLock() {
    auto running = startMain({});
    QVERIFY(running != nullptr);
    QVERIFY(QFile::remove(running->folder.file("Tessarind.ini")));
    QVERIFY(tessarind::testing::trigger(*running->main, "Lock"));
    verifyLockedAway(*running, kStore);
}

void TestLock::storeGoneWhileLockedComesBackAtUnlock() {
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    const int rows = main.currentGrid()->rows();
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QVERIFY(QFile::remove(running->folder.file("Tessarind.ini")));
    // The session kept what the store held at the lock: the records come back, and the store
    // with them.
    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QVERIFY(!main.isLocked());
    QVERIFY(main.isVisible());
    QVERIFY(running->messages->all().isEmpty());
    QVERIFY(running->folder.decipheredStore() == kStore);
    QCOMPARE(main.currentGrid()->rows(), rows);
}

void TestLock::lockWaitsForTheRunningCommit() {
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QVERIFY(tessarind::testing::trigger(main, "ChangeEnt"));
    QPointer<RecordDialog> open = openForm<RecordDialog>(main);
    QVERIFY(open != nullptr);
    firstBox(open)->selectAll();
    QTest::keyClicks(firstBox(open), QStringLiteral("Office"));
    running->folder.stallCommits(1500);
    // The session locks while the change is being committed: the lock is asked for while
    // the save waits.
    QTimer meddler;
    meddler.setInterval(10);
    connect(&meddler, &QTimer::timeout, &main, [&] {
        if (!main.session().isSaving())
            return;
        meddler.stop();
        QVERIFY(bus->sendScreenSaverActive(true));
    });
    meddler.start();
    int requestsWhileSaving = 0;
    int requests = 0;
    connect(watcher_.get(), &SessionLockWatcher::sessionLocked, &main, [&] {
        ++requests;
        if (main.session().isSaving())
            ++requestsWhileSaving;
    });
    QTest::mouseClick(child<QPushButton>(open, "cmdChange"), Qt::LeftButton);
    QTRY_VERIFY(main.isLocked());
    QCOMPARE(requests, 1);
    QCOMPARE(requestsWhileSaving, 1);
    // The change was saved, nothing was asked, and the store holds it.
    QVERIFY(running->messages->all().isEmpty());
    QVERIFY(running->folder.decipheredStore().find("SN2=Office\n") != std::string::npos);
    running->folder.stallCommits(0);
}

// The user saves a change with Enter and presses the lock's key at once, while the save still
// waits for its commit: the key, unlike any other typed meanwhile, is not lost, and the lock
// comes once the change is in the store.
void TestLock::aLockKeyRightAfterTheSavingEnterIsKept() {
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QVERIFY(tessarind::testing::trigger(main, "ChangeEnt"));
    QPointer<RecordDialog> open = openForm<RecordDialog>(main);
    QVERIFY(open != nullptr);
    QLineEdit* box = firstBox(open);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("Office"));
    running->folder.stallCommits(1500);
    bool typedWhileSaving = false;
    QTimer typist;
    typist.setInterval(10);
    connect(&typist, &QTimer::timeout, &main, [&] {
        if (!main.session().isSaving())
            return;
        typist.stop();
        typedWhileSaving = true;
        QTest::keyClick(box, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        // Any other key is still dropped: it would be typed into a dialog that is closing.
        QTest::keyClicks(box, QStringLiteral("zz"));
    });
    typist.start();
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(main.isLocked());
    QVERIFY(typedWhileSaving);
    QVERIFY(running->messages->all().isEmpty());
    const std::string store = running->folder.decipheredStore();
    QVERIFY(store.find("SN2=Office\n") != std::string::npos);
    QVERIFY(store.find("zz") == std::string::npos);
    running->folder.stallCommits(0);
}

void TestLock::aStalledCommitAtTheLockCanBeGivenUp_data() {
    QTest::addColumn<bool>("storeVanished"); // otherwise a save was given up first
    QTest::newRow("after a given-up save") << false;
    QTest::newRow("store vanished") << true;
}

// The lock must commit first and the encryptor stalls: the user gets the wait a save has and
// gives it up; nothing is locked, the records stay, and the user is told so.
void TestLock::aStalledCommitAtTheLockCanBeGivenUp() {
    QFETCH(bool, storeVanished);
    auto running = startMain({}, std::chrono::milliseconds(250));
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    running->folder.stallCommits(3000);
    if (storeVanished) {
        QVERIFY(QFile::remove(running->folder.file("Tessarind.ini")));
    } else {
        running->messages->answerNext(false);
        const tessarind::platform::IniEntry rename[] = {{"Web", "SN1", "Shop"}};
        QVERIFY(!main.session().save(rename));
    }
    const qsizetype before = running->messages->all().size();

    running->messages->answerNext(false);
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QCOMPARE(running->messages->texts().mid(before),
             (QStringList{kStillSaving, tessarind::mainwin::lockFailure().text}));
    QVERIFY(!main.isLocked());
    QVERIFY(main.isVisible());
    QVERIFY(!main.session().isSaving());
    QVERIFY(QFile::exists(running->folder.file("Tessarind.tmp")));
    QCOMPARE(main.currentGrid()->rows(), 3);

    // Once the encryptor keeps up again, the lock goes through with everything in the store.
    // On a loaded machine even this commit may outlast the short wait: it is waited on.
    running->folder.stallCommits(0);
    for (int i = 0; i < 20; ++i)
        running->messages->answerNext(true);
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    QVERIFY(main.isLocked());
    QVERIFY(!QFile::exists(running->folder.file("Tessarind.tmp")));
    QVERIFY(running->folder.decipheredStore() == kStore);
}

void TestLock::clipboardSearchAndShownPasswordsAreClearedAtLock_data() {
    QTest::addColumn<bool>("copiedOver");
    QTest::newRow("our copy on the clipboard") << false;
    QTest::newRow("copied over by another program") << true;
}

void TestLock::clipboardSearchAndShownPasswordsAreClearedAtLock() {
    QFETCH(bool, copiedOver);
    // A copy that is never cleared by time: only the lock takes it off.
    auto running = startMain("[Options]\nClipboardSeconds=0\n");
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);

    // A filter typed on the e-mail tab: it names a record, and leaves that one current.
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    auto* box = child<QLineEdit>(&main, "SearchBox");
    QVERIFY(box != nullptr && box->isVisible());
    QTest::keyClicks(box, QStringLiteral("Work"));
    QCOMPARE(main.currentGrid()->shownRecordCount(), 1);
    QVERIFY(tessarind::testing::trigger(main, "CopyPassword"));
    QVERIFY2(clipboard->text(QClipboard::Clipboard) == QLatin1String("work-secret"),
             "the record's password");
    auto* showPasswords = main.findChild<QAction*>(QStringLiteral("ShowPasswords"));
    QVERIFY(showPasswords != nullptr);
    showPasswords->setChecked(true);
    const QString foreign = QStringLiteral("copied elsewhere");
    if (copiedOver)
        clipboard->setText(foreign, QClipboard::Clipboard);

    QTest::keyClick(box, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(main.isLocked());
    QCOMPARE(clipboard->text(QClipboard::Clipboard), copiedOver ? foreign : QString());
    // The filter is gone from the box, from its undo history and from the grid.
    QVERIFY(box->isHidden());
    QVERIFY(box->text().isEmpty());
    QVERIFY(!box->isUndoAvailable());
    verifyLockedAway(*running, kStore + "[Options]\nClipboardSeconds=0\n");

    QVERIFY(tessarind::testing::logIn(main, QStringLiteral("pw")));
    QVERIFY(box->isHidden());
    QVERIFY(!showPasswords->isChecked());
    QCOMPARE(main.currentGrid()->rows(), 3);
    QCOMPARE(main.currentGrid()->shownRecordCount(), 2);
}

void TestLock::changedOptionsTakeEffect_data() {
    QTest::addColumn<std::string>("before");
    QTest::addColumn<int>("idleMinutes");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<bool>("sessionLocks"); // the screen saver comes on
    QTest::addColumn<bool>("locks");
    QTest::newRow("idle lock turned on") << std::string() << 1 << true << false << true;
    // Two minutes before, so that the dialog is surely set before the old time runs out.
    QTest::newRow("idle lock turned off")
        << std::string("[Options]\nIdleLockMinutes=2\n") << 0 << true << false << false;
    QTest::newRow("session lock turned off") << std::string() << 0 << false << true << false;
    QTest::newRow("session lock turned on") << kNotWithTheSession << 0 << true << true << true;
}

void TestLock::changedOptionsTakeEffect() {
    QFETCH(std::string, before);
    QFETCH(int, idleMinutes);
    QFETCH(bool, withSession);
    QFETCH(bool, sessionLocks);
    QFETCH(bool, locks);
    auto running = startMain(before);
    QVERIFY(running != nullptr);
    Main& main = *running->main;

    // Utilities, Options..., as the user sets them.
    QVERIFY(tessarind::testing::trigger(main, "ShowOptions"));
    auto* options = main.findChild<QDialog*>(QStringLiteral("OptionsDialog"));
    QVERIFY(options != nullptr);
    child<QSpinBox>(options, "spnIdleLockMinutes")->setValue(idleMinutes);
    child<QCheckBox>(options, "chkLockWithSession")->setChecked(withSession);
    QTest::mouseClick(child<QPushButton>(options, "cmdOK"), Qt::LeftButton);
    QVERIFY(main.isEnabled());
    QVERIFY(!main.isLocked());
    QSignalSpy sessionLocked(watcher_.get(), &SessionLockWatcher::sessionLocked);
    if (sessionLocks)
        QVERIFY(bus->sendScreenSaverActive(true));

    if (locks) {
        QTRY_VERIFY(main.isLocked());
        return;
    }
    // Not locked: once the session's lock has come and been turned down, or once the old
    // idle time has surely passed.
    if (sessionLocks)
        QTRY_VERIFY(!sessionLocked.isEmpty());
    else
        QTest::qWait(static_cast<int>(3 * kTestMinute.count()));
    QVERIFY(!main.isLocked());
    QVERIFY(main.isVisible());
}

void TestLock::exitFromTheLockedLoginLeavesTheFolderAtRest() {
    auto running = startMain({});
    QVERIFY(running != nullptr);
    Main& main = *running->main;
    QVERIFY(tessarind::testing::trigger(main, "Lock"));
    auto* form = openForm<tessarind::identity::Identify>(main);
    QVERIFY(form != nullptr);
    QTest::mouseClick(child<QPushButton>(form, "cmdExit"), Qt::LeftButton);
    QTRY_VERIFY(main.hasEnded());
    QVERIFY(running->folder.isAtRest());
    QVERIFY(running->folder.decipheredStore() == kStore);
    QCOMPARE(main.exitCode(), 0);
}

QTEST_MAIN(TestLock)
#include "tst_lock.moc"
