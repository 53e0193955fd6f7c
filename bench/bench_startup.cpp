// Start-up at 10,000 and 100,000 records in each category, until the login form is on screen,
// beside start-up with an empty store (a user and no records) in the same run; and the peak
// memory of those starts.
//
// BM_ProcessStartUp/<records>   the real Tessarind executable, started as a child process
//     in a temporary program folder on the offscreen platform, from just before the spawn
//     until the login form is shown. The program takes no arguments and has nothing to say,
//     so "shown" is seen from outside: the program's main thread has gone to sleep in its
//     event loop and stays asleep. It gets there only after the start-up sequence has run and
//     the event loop has delivered every event queued by it: the login form's show, expose
//     and paint. (A file appearing would say nothing about the form.) The wait is sampled
//     every 50 us. Targets: at 10,000 records at most 1.4 times the empty store's figure, at
//     100,000 at most 3 times the 10,000 figure (medians of every run, printed at the end). The
//     program's peak resident memory (VmHWM) at that moment is noted too: at 100,000 records it may
//     exceed the empty store's by at most twice the plain text's size.
// BM_InProcessStartUp/<records> the same work inside this process, without the process
//     start: constructing the main window and Form_Load until the login form receives its
//     first paint. Shows how much of the figure above is ours rather than the loader's and
//     Qt's, and what the user sees sooner than the process figure can show: the web-site grid
//     is filled after that paint, while the form waits for the password, so it counts in
//     the process figure (the program is busy until it is done) but not here.
#include "FloorReport.h"
#include "SampleStores.h"
#include "identity/Identify.h"
#include "mainwin/MainWindow.h"
#include "records/Categories.h"
#include "support/MainTestSupport.h"
#include "support/TestProgramFolder.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using tessarind::records::CategoryDescription;
using tessarind::testing::TestProgramFolder;

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// True while the process's main thread sleeps in poll(), as an idle event loop does.
bool waitsInEventLoop(pid_t pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    const std::string stat = readSmallFile(task + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S')
        return false;
    return readSmallFile(task + "/wchan").find("poll") != std::string::npos;
}

// Starts `program` with its output discarded; -1 when it could not be started.
pid_t spawnQuietly(const std::filesystem::path& program) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The time from `start` until the process waits in its event loop and keeps waiting for
// `quiet`; nothing when it ended or took longer than `limit`.
std::optional<Clock::duration> timeUntilIdle(pid_t pid, Clock::time_point start,
                                             Clock::duration quiet, Clock::duration limit) {
    bool idle = false;
    Clock::time_point idleSince = start;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now - start > limit)
            return std::nullopt;
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return std::nullopt;
        if (!waitsInEventLoop(pid)) {
            idle = false;
        } else if (!idle) {
            idle = true;
            idleSince = now;
        } else if (now - idleSince >= quiet) {
            return idleSince - start;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// The program folder as installed and at rest: the program, the parked encryptor, a store.
struct InstalledFolder {
    explicit InstalledFolder(int records) {
        const std::string plain = tessarind::bench::storeWithEveryCategory(records);
        plainBytes = plain.size();
        folder.writeStore(plain);
        std::filesystem::copy_file(TESSARIND_PROGRAM, folder.file("Tessarind"));
    }
    // After the killed run: what Form_Unload would have done.
    void returnToRest() const {
        std::filesystem::remove(folder.file("Tessarind.tmp"));
        std::filesystem::rename(folder.file("Varnox.exe"), folder.file("Tessarind.dat"));
    }
    TestProgramFolder folder;
    std::size_t plainBytes = 0;
};

// The peak resident memory of a process so far (VmHWM), in kB; 0 when it cannot be read.
long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Every iteration's time per record count, for the medians printed at the end.
std::map<std::int64_t, std::vector<double>>& startUpTimes() {
    static std::map<std::int64_t, std::vector<double>> times;
    return times;
}

// The highest peak seen per record count, for the comparison printed at the end.
struct PeakMemory {
    long kb = 0;
    std::size_t plainBytes = 0;
};
std::map<std::int64_t, PeakMemory>& peakMemory() {
    static std::map<std::int64_t, PeakMemory> peaks;
    return peaks;
}

void BM_ProcessStartUp(benchmark::State& state) {
    const InstalledFolder installed(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = spawnQuietly(installed.folder.file("Tessarind"));
        if (pid < 0) {
            state.SkipWithError("Tessarind did not start");
            return;
        }
        const auto shown =
            timeUntilIdle(pid, start, std::chrono::milliseconds(30), std::chrono::seconds(10));
        const long peakKb = peakMemoryKb(pid);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!shown) {
            state.SkipWithError("the login form was never shown");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*shown).count());
        startUpTimes()[state.range(0)].push_back(
            std::chrono::duration<double, std::milli>(*shown).count());
        installed.returnToRest();
        PeakMemory& peak = peakMemory()[state.range(0)];
        peak.kb = std::max(peak.kb, peakKb);
        peak.plainBytes = installed.plainBytes;
    }
    state.counters["records"] = static_cast<double>(state.range(0));
    state.counters["peak_MB"] = static_cast<double>(peakMemory()[state.range(0)].kb) / 1024.0;
}
BENCHMARK(BM_ProcessStartUp)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// Notes when the watched widget gets its first paint event.
class FirstPaint : public QObject {
public:
    std::optional<Clock::time_point> at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !at)
            at = Clock::now();
        return QObject::eventFilter(watched, event);
    }
};

void BM_InProcessStartUp(benchmark::State& state) {
    TestProgramFolder folder;
    folder.writeStore(tessarind::bench::storeWithEveryCategory(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto main = std::make_unique<tessarind::mainwin::Main>(folder.path(),
                                                               tessarind::testing::testServices());
        main->Form_Load();
        auto* form = main->findChild<tessarind::identity::Identify*>();
        if (form == nullptr) {
            state.SkipWithError("the login form did not open");
            return;
        }
        FirstPaint painted;
        form->installEventFilter(&painted);
        while (!painted.at && Clock::now() - start < std::chrono::seconds(10))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!painted.at) {
            state.SkipWithError("the login form was never painted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*painted.at - start).count());
        form->removeEventFilter(&painted);
        main->Form_Unload();
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_InProcessStartUp)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // Headless, for this process and the programs it starts; the environment may still
    // choose another platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    using tessarind::bench::FloorComparison;
    const int status = tessarind::bench::runWithFloors(
        argc, argv,
        {FloorComparison{"BM_ProcessStartUp/10000",
                         {"BM_ProcessStartUp/0"},
                         1.4,
                         "start-up at 10,000 records a category against an empty store"},
         FloorComparison{"BM_ProcessStartUp/100000",
                         {"BM_ProcessStartUp/10000"},
                         3.0,
                         "start-up at 100,000 records a category against 10,000"},
         FloorComparison{
             "BM_InProcessStartUp/10000",
             {"BM_InProcessStartUp/0"},
             0,
             "in-process start-up at 10,000 records a category against an empty store"}});
    // The start-up figures as medians of every iteration, with their spread.
    std::map<std::int64_t, double> medians;
    for (auto& [records, times] : startUpTimes()) {
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        medians[records] = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        std::printf("  start-up at %lld records a category: median %.1f ms (min %.1f, max %.1f, "
                    "%zu runs)\n",
                    static_cast<long long>(records), medians[records], times.front(), times.back(),
                    n);
    }
    if (medians.contains(10000) && medians.contains(100000) && medians[10000] > 0) {
        const double ratio = medians[100000] / medians[10000];
        std::printf("  median at 100,000 records a category against 10,000: %.2f times "
                    "(target 3.00: %s)\n",
                    ratio, ratio <= 3.0 ? "met" : "MISSED");
    }
    const auto& peaks = peakMemory();
    const auto empty = peaks.find(0);
    const auto large = peaks.find(100000);
    if (empty != peaks.end() && large != peaks.end() && large->second.plainBytes > 0) {
        const double aboveMb = static_cast<double>(large->second.kb - empty->second.kb) / 1024.0;
        const double plainMb = static_cast<double>(large->second.plainBytes) / (1024.0 * 1024.0);
        std::printf("  peak memory at 100,000 records a category: %.1f MB above an empty start, "
                    "%.2f times the %.1f MB plain text (target 2.00: %s)\n",
                    aboveMb, aboveMb / plainMb, plainMb, aboveMb <= 2 * plainMb ? "met" : "MISSED");
    }
    return status;
}
