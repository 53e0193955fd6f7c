// Two machines, one store: two program folders that a real sync engine keeps equal, each
// with a running main window. Records added on both sides, in turns and at the same moment,
// all end up in both stores, and none of the plain or temporary files of the set ever leaves
// its machine.
#include "mainwin/MainWindow.h"
#include "recorddialogs/RecordDialog.h"
#include "support/MainTestSupport.h"
#include "support/StoreRecords.h"
#include "support/SyncthingPair.h"
#include "sync/LocalFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using tessarind::mainwin::Main;
using tessarind::recorddialogs::RecordDialog;
using tessarind::testing::child;
using tessarind::testing::openForm;
using tessarind::testing::RecordedMessages;
using tessarind::testing::recordEntry;
using tessarind::testing::storeRecords;
using tessarind::testing::SyncthingPair;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kStore = "[General]\nUName=Ann\nPWord=pw\n"
                           "[Web]\nNumber=1\nSN1=Bank\nSA1=bank.example\nUN1=ann\nPW1=secret\n"
                           "NC1=\n"
                           "[Misc]\nNumber=1\nMN1=Locker\nIn1=12\nMI1=\nMIn1=\nInf1=\nNC1=\n";

// The files of the set that must never reach the other machine.
const QStringList kStaysHere = {"Tessarind.tmp", "Tessarind.tmp.new", "Tessarind.ini.new",
                                "Varnox.exe",    "Tessarind.dat",     "Tessarind.note"};

constexpr std::chrono::seconds kStartPatience{30};
// How long a change may take to reach the other machine and be merged there: the engine's
// watcher waits a second, the program's watch about as long, and a conflict takes a round more.
constexpr std::chrono::seconds kSettlePatience{45};
// The whole test, well inside ctest's limit, so that a hung wait still ends in a failure
// that stops both engines and both programs.
constexpr std::chrono::seconds kTestPatience{240};
// How long a settled state must last: longer than the engine's watcher and the program's
// watch wait before they act on a change.
constexpr std::chrono::milliseconds kSteadyFor{2500};

// A store and its sync engine's copies of it: the store, and the copies a conflict leaves.
bool isStoreName(const QString& path) {
    static const QRegularExpression conflictCopy(
        QStringLiteral("^Tessarind\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]{7}\\.ini$"));
    return path == QLatin1String("Tessarind.ini") || conflictCopy.match(path).hasMatch();
}

// One machine: its program folder and the main window running on it.
struct Machine {
    TestProgramFolder folder;
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    std::unique_ptr<Main> main;

    std::string fileOrNothing(const char* name) const {
        try {
            return name == std::string("Tessarind.ini") ? folder.decipheredStore()
                                                        : folder.read(name);
        } catch (const std::exception&) {
            return {};
        }
    }
    std::vector<std::string> storeHolds() const {
        return storeRecords(fileOrNothing("Tessarind.ini"));
    }
    std::vector<std::string> sessionHolds() const {
        return storeRecords(fileOrNothing("Tessarind.tmp"));
    }
    QStringList conflictCopies() const {
        return folder.entries().filter(QStringLiteral("sync-conflict"));
    }
};

std::string miscRecord(const std::string& name, const std::string& info) {
    return recordEntry("Misc", {name, info, "", "", "", ""});
}

// Opens the add dialog of the miscellaneous tab and types a record into it; its Add button,
// for the caller to click (null when the dialog did not open).
QPushButton* typeNewRecord(Main& main, const std::string& name, const std::string& info) {
    tessarind::testing::clickTab(main, 2);
    if (!tessarind::testing::trigger(main, "cmdNewEntry"))
        return nullptr;
    auto* dialog = openForm<RecordDialog>(main);
    auto* nameBox = child<QLineEdit>(dialog, "SName");
    auto* infoBox = child<QLineEdit>(dialog, "Inf1");
    if (nameBox == nullptr || infoBox == nullptr)
        return nullptr;
    QTest::keyClicks(nameBox, QString::fromStdString(name));
    QTest::keyClicks(infoBox, QString::fromStdString(info));
    return child<QPushButton>(dialog, "cmdAdd");
}

using Machines = std::array<Machine, 2>;

// Runs the event loop until `condition` holds; false once `patience` is over (a failed wait
// ends there, not after a longer look as the QTRY macros take).
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds patience,
             const QDeadlineTimer& testDeadline) {
    const QDeadlineTimer deadline(patience);
    while (!condition()) {
        if (deadline.hasExpired() || testDeadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Both stores and both sessions hold exactly `expected`, and no conflict copy waits; `state`
// says how far they are (counts only: record values are not for the test's output).
bool holdExactly(const Machines& machines, std::vector<std::string> expected, QString& state) {
    std::sort(expected.begin(), expected.end());
    bool all = true;
    state.clear();
    for (std::size_t side = 0; side < machines.size(); ++side) {
        const Machine& machine = machines[side];
        const std::vector<std::string> store = machine.storeHolds();
        const std::vector<std::string> session = machine.sessionHolds();
        const QStringList copies = machine.conflictCopies();
        all = all && store == expected && session == expected && copies.isEmpty();
        state += QStringLiteral("machine %1: store %2 records, session %3, conflict copies %4; ")
                     .arg(side)
                     .arg(store.size())
                     .arg(session.size())
                     .arg(copies.size());
    }
    state += QStringLiteral("expected %1").arg(expected.size());
    return all;
}

// Waits until both machines hold exactly `expected` and the engines have nothing left to
// carry, and that has lasted kSteadyFor: a commit that neither engine has scanned yet, or a
// merge still to come, would end it. False when the wait (or the test) ran out first.
bool settle(const Machines& machines, SyncthingPair& pair, const std::vector<std::string>& expected,
            QString& state, const QDeadlineTimer& testDeadline) {
    const QDeadlineTimer deadline(kSettlePatience);
    QElapsedTimer steady;
    while (!deadline.hasExpired() && !testDeadline.hasExpired()) {
        if (!holdExactly(machines, expected, state) || !pair.isInSync())
            steady.invalidate();
        else if (!steady.isValid())
            steady.start();
        else if (steady.elapsed() >= kSteadyFor.count())
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Starts the machine's main window and logs in.
bool startMain(Machine& machine) {
    machine.main = std::make_unique<Main>(machine.folder.path(),
                                          tessarind::testing::testServices(machine.messages));
    machine.main->Form_Load();
    return tessarind::testing::logIn(*machine.main, QStringLiteral("pw")) &&
           QTest::qWaitForWindowExposed(machine.main.get());
}

// Whether the machine was told that a save failed or that its records moved under a dialog.
bool wasToldOfAFault(const Machine& machine) {
    const QStringList texts = machine.messages->texts();
    return texts.contains(tessarind::forms::saveFailure().text) ||
           texts.contains(tessarind::forms::recordsChangedElsewhere().text);
}

} // namespace

class TwoMachinesTest : public QObject {
    Q_OBJECT

private slots:
    void recordsFromBothMachinesMeetInBothStores();
};

void TwoMachinesTest::recordsFromBothMachinesMeetInBothStores() {
    if (!SyncthingPair::isAvailable())
        QSKIP("the sync engine (syncthing) is not installed: scripts/install-deps installs it");
    const QDeadlineTimer testDeadline(kTestPatience);
    // Declared before the engines: on every way out the engines stop first, then each
    // program closes its store.
    Machines machines;
    for (Machine& machine : machines) {
        QVERIFY(QDir().mkpath(QString::fromStdString(machine.folder.file(".stfolder").string())));
        // Every question the program asks here is answered Yes: the offer to keep the plain
        // files out of the engine at start-up, and a conflict copy's offer to merge.
        for (int i = 0; i < 40; ++i)
            machine.messages->answerNext(true);
    }
    // The store starts on the first machine, whose program writes the ignore lines on its
    // start; the second machine's lines are the same, as its program would write them.
    machines[0].folder.writeStore(kStore);
    QVERIFY(startMain(machines[0]));
    QVERIFY(QFile::exists(QString::fromStdString(machines[0].folder.file(".stignore").string())));
    machines[1].folder.write(".stignore", tessarind::sync::withLocalFileLinesOnTop("", ""));
    SyncthingPair pair(machines[0].folder.path(), machines[1].folder.path());
    const QString failure = pair.start(kStartPatience);
    if (!failure.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the sync engine cannot start: ") + failure));
    QVERIFY(waitFor([&] { return machines[1].fileOrNothing("Tessarind.ini") == kStore; },
                    kSettlePatience, testDeadline));

    QVERIFY(startMain(machines[1]));

    std::vector<std::string> expected = storeRecords(kStore);
    QString state;
    // In turns: each record reaches the other machine before the next is added there.
    for (int turn = 0; turn < 4; ++turn) {
        Machine& machine = machines[static_cast<std::size_t>(turn % 2)];
        const std::string name = "Turn " + std::to_string(turn);
        const std::string info = std::to_string(turn % 2);
        QPushButton* add = typeNewRecord(*machine.main, name, info);
        QVERIFY(add != nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        expected.push_back(miscRecord(name, info));
        QVERIFY2(settle(machines, pair, expected, state, testDeadline), qPrintable(state));
    }
    // At the same moment: both machines commit before either engine has seen the other's
    // change, twice over; the second time both records have the same name (neither machine
    // had the other's, so both stay).
    for (int round = 0; round < 2; ++round) {
        std::array<QPushButton*, 2> adds{};
        for (std::size_t side = 0; side < machines.size(); ++side) {
            const std::string info = std::to_string(side);
            const std::string name = round == 0 ? "Same moment/" + info : "Same name";
            adds[side] = typeNewRecord(*machines[side].main, name, info);
            QVERIFY(adds[side] != nullptr);
            expected.push_back(miscRecord(name, info));
        }
        for (QPushButton* add : adds)
            QTest::mouseClick(add, Qt::LeftButton);
    }
    QVERIFY2(settle(machines, pair, expected, state, testDeadline), qPrintable(state));

    // Both programs end; what either merged at its end reaches the other store too.
    for (Machine& machine : machines) {
        QVERIFY(tessarind::testing::trigger(*machine.main, "Exit"));
        QVERIFY(waitFor([&] { return machine.main->hasEnded(); }, kSettlePatience, testDeadline));
        QVERIFY(!wasToldOfAFault(machine));
    }
    QVERIFY2(pair.waitInSync(kSettlePatience), qPrintable(pair.log()));
    std::sort(expected.begin(), expected.end());
    for (const Machine& machine : machines) {
        QVERIFY2(machine.storeHolds() == expected,
                 qPrintable(QStringLiteral("the store holds %1 records of %2")
                                .arg(machine.storeHolds().size())
                                .arg(expected.size())));
        QVERIFY2(machine.conflictCopies().isEmpty(),
                 qPrintable(machine.conflictCopies().join(' ')));
        QVERIFY(
            !QFile::exists(QString::fromStdString(machine.folder.file("Tessarind.tmp").string())));
    }

    // The engines' events named the store and its conflict copies, and nothing else; neither
    // engine's index holds a file that stays on its machine.
    for (const QString& path : pair.seenNames())
        QVERIFY2(isStoreName(path), qPrintable(pair.seenPaths().join('\n')));
    const QString folder = QLatin1String(SyncthingPair::kFolderId);
    for (int side = 0; side < 2; ++side) {
        for (const QString& name : kStaysHere)
            QVERIFY2(!pair.instance(side).indexHolds(folder, name), qPrintable(name));
    }
}

QTEST_MAIN(TwoMachinesTest)
#include "tst_twomachines.moc"
