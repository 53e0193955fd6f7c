// The saves of the record dialogs, each from the press of the dialog's save button until the
// encryptor has exited (the save waits for it), measured in turn with the physical floor of
// the same store's bytes (PhysicalFloor.h). The argument picks the store: 0 holds 10,000
// web-site records only (about 1.6 MB), 1 holds 10,000 records in every category (5.6 MB).
//
// BM_AddWeb                Add on a filled-in web add dialog (target: 1.5 times the floor)
// BM_ChangeWeb             Change on the web change dialog of record 5,000 (target: 1.5)
// BM_DeleteLastWeb         Yes on the delete dialog of record 10,000 (target: 1.5)
// BM_DeleteFirstWeb        Yes on the delete dialog of record 1: 9,999 records move down
//                          (target: 2)
// BM_DeleteFirstWorkingCopyOnly  its part beyond the floor, without a commit: the move
//                          written into the working copy
//
// Only the press is timed: opening the dialog, typing, and the save that puts the count back
// to 10,000 after an add or a delete are not. Each save prints a second line that ends when
// the dialog has saved, updated the grid and hidden itself: it leaves out the main window
// taking input again (re-enabling its widgets, about 0.5 ms), which comes after the store has
// been replaced.
#include "FloorReport.h"
#include "SampleStores.h"
#include "forms/RecordGrid.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "records/RecordCount.h"
#include "records/RecordEdits.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using tessarind::mainwin::Main;
using tessarind::testing::RunningMain;

constexpr int kRecords = 10000;
const QString kPassword = QStringLiteral("correct horse");

const tessarind::records::CategoryDescription& web() {
    return tessarind::records::webCategory();
}

std::unique_ptr<RunningMain> loggedIn(std::int64_t store) {
    return tessarind::testing::loggedInMain(
        store == 0 ? tessarind::bench::storeWithWebRecords(kRecords)
                   : tessarind::bench::storeWithEveryCategory(kRecords),
        kPassword);
}

std::string storeName(const char* save, std::int64_t store) {
    return std::string(save) +
           (store == 0 ? ", 10,000 web-site records" : ", 10,000 records in every category");
}

int storedCount(const Main& main) {
    return tessarind::records::readRecordCount(main.profile(), web()).value_or(-1);
}

// The dialog a record command of the main window opened, or null.
QDialog* openDialog(Main& main, const char* command) {
    if (!tessarind::testing::trigger(main, command))
        return nullptr;
    return main.openRecordDialog();
}

// The seconds a press of a dialog's button took.
struct PressTimes {
    // Until the press has been handled: the save has reached the store and the main window
    // takes input again.
    double handled = 0;
    // Until the dialog has been accepted, before the main window is enabled again.
    double saved = 0;
};

// Presses the dialog's button and returns its times. Null when the button is missing or the
// dialog stays open, which means the save failed.
std::optional<PressTimes> press(QDialog* dialog, const char* button) {
    auto* target =
        dialog != nullptr ? dialog->findChild<QPushButton*>(QLatin1String(button)) : nullptr;
    if (target == nullptr || !target->isEnabled())
        return std::nullopt;
    std::optional<std::chrono::steady_clock::time_point> accepted;
    // Emitted once the dialog is hidden, before the connections to `finished` run.
    QObject::connect(dialog, &QDialog::accepted,
                     [&accepted] { accepted = std::chrono::steady_clock::now(); });
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(target, Qt::LeftButton);
    const auto end = std::chrono::steady_clock::now();
    const bool closed = !dialog->isVisible();
    // The dialog is deleted once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!closed || !accepted)
        return std::nullopt;
    return PressTimes{std::chrono::duration<double>(end - start).count(),
                      std::chrono::duration<double>(*accepted - start).count()};
}

void type(QDialog* dialog, const char* box, const QString& text) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(box)))
        edit->setText(text);
}

// Opens the web add dialog and fills it in as a user would, about 20 characters a field.
QDialog* filledAddDialog(Main& main, int serial) {
    QDialog* dialog = openDialog(main, "cmdNewEntry");
    if (dialog == nullptr)
        return nullptr;
    const QString id = QString::number(serial);
    type(dialog, "SName", QStringLiteral("Benchmark account ") + id);
    type(dialog, "SURL", QStringLiteral("https://example.org/") + id);
    type(dialog, "UsName", QStringLiteral("someone") + id);
    type(dialog, "PassWord", QStringLiteral("Tr0ub4dor&3-") + id);
    type(dialog, "PassConfirm", QStringLiteral("Tr0ub4dor&3-") + id);
    type(dialog, "Comments", QStringLiteral("Notes of the account ") + id);
    return dialog;
}

std::optional<PressTimes> add(Main& main, int serial) {
    return press(filledAddDialog(main, serial), "cmdAdd");
}

std::optional<PressTimes> remove(Main& main, int record) {
    main.grid(web()).setCurrentCell(record, 0);
    return press(openDialog(main, "DeleteEntry"), "cmdYes");
}

std::optional<PressTimes> change(Main& main, int record, int serial) {
    main.grid(web()).setCurrentCell(record, 0);
    QDialog* dialog = openDialog(main, "ChangeEnt");
    if (dialog == nullptr)
        return std::nullopt;
    type(dialog, "Comments", QStringLiteral("Changed notes, edit ") + QString::number(serial));
    return press(dialog, std::string(web().dialogs.changeButton).c_str());
}

// Runs `timed` once an iteration and records only its time; `restore` then puts the count
// back to 10,000 untimed, and the physical floor of the store's bytes is measured after it.
template <typename Timed, typename Restore>
void measure(benchmark::State& state, const char* save, double target, Timed timed,
             Restore restore) {
    auto running = loggedIn(state.range(0));
    if (!running) {
        state.SkipWithError("the main window did not open");
        return;
    }
    Main& main = *running->main;
    tessarind::bench::PhysicalFloor floor(running->folder.path());
    const std::string storeBytes = running->folder.read("Tessarind.ini");
    tessarind::bench::AlternatingMeasure& pairs =
        tessarind::bench::AlternatingMeasures::named(storeName(save, state.range(0)), target);
    tessarind::bench::AlternatingMeasure& savedPairs = tessarind::bench::AlternatingMeasures::named(
        storeName(save, state.range(0)) + ", until the dialog has saved", target);
    int serial = 0;
    for (auto _ : state) {
        const std::optional<PressTimes> seconds = timed(main, ++serial);
        if (!seconds || !restore(main, serial)) {
            state.SkipWithError("a save did not reach the store");
            break;
        }
        const std::optional<double> floored = floor.measure(storeBytes);
        if (!floored) {
            state.SkipWithError("the floor could not be measured");
            break;
        }
        state.SetIterationTime(seconds->handled);
        pairs.add(seconds->handled, *floored);
        savedPairs.add(seconds->saved, *floored);
    }
    // Every save said it reached the store: the store, deciphered, must equal the working copy.
    if (storedCount(main) != kRecords || !running->messages->all().isEmpty() ||
        running->folder.decipheredStore() != running->folder.read("Tessarind.tmp"))
        state.SkipWithError("the store does not hold the 10,000 records");
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(running->folder.file("Tessarind.ini")));
    main.Form_Unload();
}

void stores(benchmark::internal::Benchmark* b) {
    b->ArgName("every")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}

void BM_AddWeb(benchmark::State& state) {
    measure(
        state, "add of a web site", 1.5, [](Main& main, int serial) { return add(main, serial); },
        [](Main& main, int) { return remove(main, kRecords + 1).has_value(); });
}
BENCHMARK(BM_AddWeb)->Apply(stores);

void BM_ChangeWeb(benchmark::State& state) {
    measure(
        state, "change of a web site", 1.5,
        [](Main& main, int serial) { return change(main, kRecords / 2, serial); },
        [](Main&, int) { return true; });
}
BENCHMARK(BM_ChangeWeb)->Apply(stores);

void BM_DeleteLastWeb(benchmark::State& state) {
    measure(
        state, "delete of the last web site", 1.5,
        [](Main& main, int) { return remove(main, kRecords); },
        [](Main& main, int serial) { return add(main, serial).has_value(); });
}
BENCHMARK(BM_DeleteLastWeb)->Apply(stores);

void BM_DeleteFirstWeb(benchmark::State& state) {
    measure(
        state, "delete of web site 1 (9,999 moved down)", 2.0,
        [](Main& main, int) { return remove(main, 1); },
        [](Main& main, int serial) { return add(main, serial).has_value(); });
}
BENCHMARK(BM_DeleteFirstWeb)->Apply(stores);

// The part of the delete of record 1 that the floor does not have, on a working copy of the
// same size without a commit: 9,999 records moved down in the working copy.
void BM_DeleteFirstWorkingCopyOnly(benchmark::State& state) {
    tessarind::testing::TestProgramFolder folder;
    const std::string bytes = state.range(0) == 0
                                  ? tessarind::bench::storeWithWebRecords(kRecords)
                                  : tessarind::bench::storeWithEveryCategory(kRecords);
    folder.write("Tessarind.tmp", bytes);
    tessarind::records::ProfileAccess profile(folder.file("Tessarind.tmp"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!profile.WriteProfileValues(tessarind::records::deleteRecord(web(), 1, kRecords))) {
            state.SkipWithError("the working copy could not be written");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        profile.restoreContents(bytes);
    }
}
BENCHMARK(BM_DeleteFirstWorkingCopyOnly)->Apply(stores);

} // namespace

int main(int argc, char** argv) {
    // Benchmarks run headless; the environment may still choose another platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return tessarind::bench::runWithFloors(argc, argv, {});
}
