// Selecting a tab at 10,000 records per category: the click that rebuilds the e-mail or
// miscellaneous grid from the working copy (60,000 reads) until the grid has repainted,
// beside the same switch over empty categories and beside the 60,000 reads alone.
//
// BM_TabSwitchEmpty        the switch with no records: frames, widths, headers, command
//                          state and the repaint; the baseline
// BM_TabSwitch10000        the same with 10,000 records in each category: what the user waits
//                          for (target: under 20 ms)
// BM_ReadsOnly10000        the reads of one such fill through ProfileAccess, nothing else
// BM_GridOnly10000         the grid's part of one such fill: 60,000 texts handed to a shown
//                          grid, the current cell set, and the repaint
// BM_MemoryAfterEveryTab/100000  the peak resident memory from just before the main window is
//                          made until every tab has been shown once at 100,000 records a
//                          category, per byte of the plain text (target: at most 2.2)
#include "SampleStores.h"
#include "forms/RecordGrid.h"
#include "identity/Identify.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "records/ProfileAccess.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using tessarind::mainwin::Main;
using tessarind::records::CategoryDescription;

constexpr int kRecords = 10000;

struct LoggedIn {
    tessarind::testing::TestProgramFolder folder;
    std::unique_ptr<Main> main;
};

std::unique_ptr<LoggedIn> logIn(int records) {
    auto session = std::make_unique<LoggedIn>();
    session->folder.writeStore(tessarind::bench::storeWithEveryCategory(records));
    session->main =
        std::make_unique<Main>(session->folder.path(), tessarind::testing::testServices());
    session->main->Form_Load();
    auto* form = session->main->findChild<tessarind::identity::Identify*>();
    if (form == nullptr)
        return nullptr;
    QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("PWord")),
                     QStringLiteral("correct horse"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    if (!QTest::qWaitForWindowExposed(session->main.get()))
        return nullptr;
    return session;
}

void tabSwitch(benchmark::State& state, int records) {
    auto session = logIn(records);
    if (!session) {
        state.SkipWithError("the main window did not open");
        return;
    }
    Main& main = *session->main;
    auto* tabs = main.findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    int tab = 1;
    for (auto _ : state) {
        tabs->setCurrentIndex(tab);
        const auto& category = tessarind::records::categories()[static_cast<std::size_t>(tab)];
        // The grid on screen again: the fill above was synchronous, the paint is forced.
        main.grid(category).viewport()->repaint();
        tab = tab == 1 ? 2 : 1;
    }
    const auto& shown =
        tessarind::records::categories()[static_cast<std::size_t>(tab == 1 ? 2 : 1)];
    if (main.grid(shown).rows() != records + 1)
        state.SkipWithError("the grid does not show every record");
    state.counters["records"] = records;
    main.Form_Unload();
}

void BM_TabSwitchEmpty(benchmark::State& state) {
    tabSwitch(state, 0);
}
BENCHMARK(BM_TabSwitchEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TabSwitch10000(benchmark::State& state) {
    tabSwitch(state, kRecords);
}
BENCHMARK(BM_TabSwitch10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadsOnly10000(benchmark::State& state) {
    tessarind::testing::TestProgramFolder folder;
    folder.write("Tessarind.tmp", tessarind::bench::storeWithEveryCategory(kRecords));
    tessarind::records::ProfileAccess profile(folder.file("Tessarind.tmp"));
    const CategoryDescription& email = tessarind::records::emailCategory();
    profile.ReadProfileValue(email.section, "Number", "0"); // parsed once, as in the window
    for (auto _ : state) {
        for (int n = 1; n <= kRecords; ++n) {
            for (const auto& field : email.fields) {
                benchmark::DoNotOptimize(profile.ReadProfileValue(
                    email.section, tessarind::records::recordKey(field.prefix, n), ""));
            }
        }
    }
}
BENCHMARK(BM_ReadsOnly10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridOnly10000(benchmark::State& state) {
    const CategoryDescription& email = tessarind::records::emailCategory();
    tessarind::forms::RecordGrid grid(email.columnCount());
    grid.setGeometry(0, 0, 504, 288);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid)) {
        state.SkipWithError("the grid was not shown");
        return;
    }
    std::vector<std::string> cells;
    for (int n = 1; n <= kRecords; ++n) {
        for (const auto& field : email.fields)
            cells.push_back(std::string(field.header) + " of record " + std::to_string(n));
    }
    for (auto _ : state) {
        grid.replaceRecords(kRecords, cells); // a copy: what the reads would hand over
        grid.viewport()->repaint();
    }
}
BENCHMARK(BM_GridOnly10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line of /proc/self/status ("VmRSS", "VmHWM") in kB; 0 when it cannot be read.
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return 0;
}

double& bytesPerPlainByte() {
    static double measured = 0;
    return measured;
}

void BM_MemoryAfterEveryTab(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tessarind::testing::TestProgramFolder folder;
        std::size_t plainBytes = 0;
        {
            const std::string plain = tessarind::bench::storeWithEveryCategory(records);
            plainBytes = plain.size();
            folder.writeStore(plain);
        }
        malloc_trim(0);
        // The peak from here on: writing 5 to clear_refs resets VmHWM to the present size.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long beforeKb = statusKb("VmRSS");
        auto main = std::make_unique<Main>(folder.path(), tessarind::testing::testServices());
        main->Form_Load();
        if (!tessarind::testing::logIn(*main, QStringLiteral("correct horse")) ||
            !QTest::qWaitForWindowExposed(main.get())) {
            state.SkipWithError("the main window did not open");
            return;
        }
        for (int tab = 1; tab < static_cast<int>(tessarind::records::categories().size()); ++tab) {
            tessarind::testing::clickTab(*main, tab);
            main->grid(tessarind::records::categories()[static_cast<std::size_t>(tab)])
                .viewport()
                ->repaint();
        }
        QCoreApplication::processEvents();
        const long peakKb = statusKb("VmHWM");
        bytesPerPlainByte() =
            static_cast<double>(peakKb - beforeKb) * 1024.0 / static_cast<double>(plainBytes);
        state.counters["peak_MB"] = static_cast<double>(peakKb - beforeKb) / 1024.0;
        state.counters["per_plain_byte"] = bytesPerPlainByte();
        main->Form_Unload();
    }
}
BENCHMARK(BM_MemoryAfterEveryTab)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Benchmarks run headless; the environment may still choose another platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bytesPerPlainByte() > 0)
        std::printf("  peak memory after every tab was shown at 100,000 records a category: %.2f "
                    "bytes per plain byte (target 2.20: %s)\n",
                    bytesPerPlainByte(), bytesPerPlainByte() <= 2.2 ? "met" : "MISSED");
    return 0;
}
