#pragma once

// Prints the runs as usual, then each measured figure beside its floor from the same run: the
// ratio, and the target ratio with whether it was met. Medians when the run is repeated
// (--benchmark_repetitions), else the best time of each benchmark.
#include "PhysicalFloor.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tessarind::bench {

struct FloorComparison {
    std::string measured;            // benchmark name with its arguments, e.g. "BM_Read/10000"
    std::vector<std::string> floors; // their times are added up; none: an absolute target
    double target;    // measured / floor, or milliseconds without a floor; 0: shown, no target
    std::string what; // one line saying what is compared
};

class FloorReporter : public benchmark::ConsoleReporter {
public:
    explicit FloorReporter(std::vector<FloorComparison> comparisons)
        : comparisons_(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const std::string name = nameOf(run);
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    medians_[name] = seconds;
                continue;
            }
            auto [it, inserted] = best_.try_emplace(name, seconds);
            if (!inserted && seconds < it->second)
                it->second = seconds;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (comparisons_.empty())
            return;
        const bool repeated = !medians_.empty();
        const std::map<std::string, double>& seconds = repeated ? medians_ : best_;
        std::printf("\nAgainst the floors (%s real time per iteration):\n",
                    repeated ? "median" : "best");
        for (const FloorComparison& c : comparisons_) {
            const auto m = seconds.find(c.measured);
            if (c.floors.empty() && m != seconds.end() && c.target <= 0) {
                std::printf("  %s\n    %.3f ms\n", c.what.c_str(), m->second * 1e3);
                continue;
            }
            if (c.floors.empty() && m != seconds.end()) {
                std::printf("  %s\n    %.3f ms (target under %.2f ms: %s)\n", c.what.c_str(),
                            m->second * 1e3, c.target,
                            m->second * 1e3 < c.target ? "met" : "MISSED");
                continue;
            }
            double floor = 0;
            bool complete = m != seconds.end();
            for (const std::string& f : c.floors) {
                const auto it = seconds.find(f);
                complete = complete && it != seconds.end();
                if (it != seconds.end())
                    floor += it->second;
            }
            if (!complete || floor <= 0) {
                std::printf("  %s: not measured in this run\n", c.what.c_str());
                continue;
            }
            const double ratio = m->second / floor;
            if (c.target <= 0) {
                std::printf("  %s\n    %.3f ms against %.3f ms: %.2f times\n", c.what.c_str(),
                            m->second * 1e3, floor * 1e3, ratio);
                continue;
            }
            std::printf("  %s\n    %.3f ms against %.3f ms: %.2f times (target %.2f: %s)\n",
                        c.what.c_str(), m->second * 1e3, floor * 1e3, ratio, c.target,
                        ratio <= c.target ? "met" : "MISSED");
        }
    }

private:
    static std::string nameOf(const Run& run) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        return name;
    }

    std::vector<FloorComparison> comparisons_;
    std::map<std::string, double> best_;
    std::map<std::string, double> medians_;
};

// Runs the benchmarks of this executable with the given comparisons, then prints the
// alternating measures against the physical floor; for main().
inline int runWithFloors(int argc, char** argv, std::vector<FloorComparison> comparisons) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FloorReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    AlternatingMeasures::printAll();
    benchmark::Shutdown();
    return 0;
}

} // namespace tessarind::bench
