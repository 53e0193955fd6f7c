// A key in the search box at 100,000 web sites, beside the refill of the same grid measured in
// the same run: the click on the selected tab that reads every record again and repaints.
//
// BM_Refill100000     the click on the web-site tab while it is selected, until the grid has
//                     repainted; the baseline
// BM_FirstKey100000   the first key after a refill, which builds the folded search text of
//                     every record; "e" matches all of them, so the view shows 100,000 rows
// BM_NextKey100000    a key in a search under way, Backspace and "1" in turn: "record " (every
//                     record, searched afresh as the text widened) and "record 1" (11,112
//                     records, searched among those shown)
//
// Target: each key within 2 times the refill.
#include "FloorReport.h"
#include "forms/RecordGrid.h"
#include "identity/Identify.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using tessarind::mainwin::Main;

constexpr int kRecords = 100000;

// The user and `count` web sites whose fields read "<header> of record <n>"; no other records.
std::string storeWithWebSites(int count) {
    const tessarind::records::CategoryDescription& web = tessarind::records::webCategory();
    std::string text = "[General]\nUName=Benchmark user\nPWord=correct horse\n[Web]\nNumber=";
    text.append(std::to_string(count)).append("\n");
    for (int n = 1; n <= count; ++n) {
        for (const auto& field : web.fields) {
            text.append(tessarind::records::recordKey(field.prefix, n)).append("=");
            text.append(field.header).append(" of record ").append(std::to_string(n));
            text.append("\n");
        }
    }
    return text;
}

class LoggedIn {
public:
    LoggedIn() {
        folder_.writeStore(storeWithWebSites(kRecords));
        main_ = std::make_unique<Main>(folder_.path(), tessarind::testing::testServices());
        main_->Form_Load();
        auto* form = main_->findChild<tessarind::identity::Identify*>();
        if (form == nullptr)
            return;
        QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("PWord")),
                         QStringLiteral("correct horse"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        if (!QTest::qWaitForWindowExposed(main_.get()))
            return;
        main_->activateWindow();
        open_ = QTest::qWaitForWindowActive(main_.get()) && grid().rows() == kRecords + 1;
    }
    ~LoggedIn() { main_->Form_Unload(); }
    LoggedIn(const LoggedIn&) = delete;
    LoggedIn& operator=(const LoggedIn&) = delete;

    bool isOpen() const { return open_; }
    tessarind::forms::RecordGrid& grid() const {
        return main_->grid(tessarind::records::webCategory());
    }

    void refill() const {
        auto* tabs = main_->findChild<QTabBar*>(QStringLiteral("TabStrip1"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        repaint();
    }
    // Ctrl+F: the box, with the keyboard.
    QLineEdit* search() const {
        QTest::keyClick(main_.get(), Qt::Key_F, Qt::ControlModifier);
        return main_->findChild<QLineEdit*>(QStringLiteral("SearchBox"));
    }
    // The grid on screen again: the filter was synchronous, the paint is forced.
    void repaint() const { grid().viewport()->repaint(); }

private:
    tessarind::testing::TestProgramFolder folder_;
    std::unique_ptr<Main> main_;
    bool open_ = false;
};

// Logged in once, in main(): the login is no part of what is measured.
LoggedIn* loggedIn = nullptr;

LoggedIn* session(benchmark::State& state) {
    if (!loggedIn->isOpen())
        state.SkipWithError("the main window did not open with every record");
    return loggedIn;
}

void BM_Refill100000(benchmark::State& state) {
    LoggedIn* main = session(state);
    for (auto _ : state)
        main->refill();
    if (main->grid().shownRecordCount() != kRecords)
        state.SkipWithError("the grid does not show every record");
}
BENCHMARK(BM_Refill100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstKey100000(benchmark::State& state) {
    LoggedIn* main = session(state);
    for (auto _ : state) {
        state.PauseTiming();
        main->refill();
        QLineEdit* box = main->search();
        state.ResumeTiming();
        QTest::keyClick(box, Qt::Key_E);
        main->repaint();
    }
    if (main->grid().shownRecordCount() != kRecords)
        state.SkipWithError("\"e\" did not match every record");
}
BENCHMARK(BM_FirstKey100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NextKey100000(benchmark::State& state) {
    LoggedIn* main = session(state);
    main->refill();
    QLineEdit* box = main->search();
    QTest::keyClicks(box, QStringLiteral("record 1"));
    bool widen = true;
    for (auto _ : state) {
        if (widen)
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClick(box, Qt::Key_1);
        main->repaint();
        widen = !widen;
    }
    // 1, 10 to 19, 100 to 199 and so on up to 100,000: 11,112 records; or all of them.
    const int shown = main->grid().shownRecordCount();
    if (shown != (widen ? 11112 : kRecords))
        state.SkipWithError("the search did not show the records expected");
}
BENCHMARK(BM_NextKey100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Benchmarks run headless; the environment may still choose another platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    using tessarind::bench::FloorComparison;
    const std::vector<std::string> refill{"BM_Refill100000"};
    const auto session = std::make_unique<LoggedIn>();
    loggedIn = session.get();
    return tessarind::bench::runWithFloors(
        argc, argv,
        {FloorComparison{"BM_FirstKey100000", refill, 2.0,
                         "first key after a refill of 100,000 web sites"},
         FloorComparison{"BM_NextKey100000", refill, 2.0,
                         "next key of a search over 100,000 web sites"}});
}
