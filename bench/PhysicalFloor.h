#pragma once

// The physical floor of a save, one definition for every benchmark: what no design can avoid
// when it replaces a store of N bytes. A statically linked child that does nothing, started
// and reaped, plus a durable replace of the N bytes in the store's own folder: a fresh file
// written, flushed, renamed over the previous one, and the folder flushed.
//
// Save and floor are measured in turn (save, floor, save, floor, ...) in the same loop, so
// that a loaded machine slows both alike; each pair gives one ratio, and the figure is the
// median ratio with its minimum and maximum.
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::bench {

// Seconds taken by `step`, which returns false on failure; nullopt then.
template <typename Step> std::optional<double> secondsOf(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = step();
    const auto end = std::chrono::steady_clock::now();
    if (!ok)
        return std::nullopt;
    return std::chrono::duration<double>(end - start).count();
}

class PhysicalFloor {
public:
    // The floor's file is written in `folder`, which should be the store's folder, so that
    // both live on the same disk.
    explicit PhysicalFloor(std::filesystem::path folder);

    // One whole floor for `bytes`: the child, then the durable replace. Seconds, or nullopt
    // when a step failed.
    std::optional<double> measure(std::string_view bytes);
    // Its two parts alone.
    std::optional<double> measureChild() const;
    std::optional<double> measureDurableReplace(std::string_view bytes);

private:
    bool durableReplace(std::string_view bytes);

    std::filesystem::path file_;
    bool fileExists_ = false;
};

// The pairs of one alternating measure and the ratio figures drawn from them.
class AlternatingMeasure {
public:
    void add(double saveSeconds, double floorSeconds);

    std::size_t pairs() const { return ratios_.size(); }
    double medianRatio() const;
    double minRatio() const;
    double maxRatio() const;
    double medianSaveSeconds() const;
    double medianFloorSeconds() const;

    // One line: the medians of save and floor, the median ratio with its minimum and
    // maximum, and whether `target` (a ratio; 0 for none) was met.
    void print(const std::string& what, double target) const;

private:
    std::vector<double> saves_;
    std::vector<double> floors_;
    std::vector<double> ratios_;
};

// Runs `save` and then `floor` `rounds` times in turn, each returning its seconds or nullopt
// on failure. Empty when any step failed.
template <typename Save, typename Floor>
std::optional<AlternatingMeasure> measureAlternately(int rounds, Save&& save, Floor&& floor) {
    AlternatingMeasure measure;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<double> saved = save();
        const std::optional<double> floored = saved ? floor() : std::nullopt;
        if (!saved || !floored)
            return std::nullopt;
        measure.add(*saved, *floored);
    }
    return measure;
}

// Alternating measures kept by name across the calls of one benchmark executable: every call
// of a benchmark function (the framework calls it several times while it picks an iteration
// count, and once a repetition) adds its pairs to the same measure.
class AlternatingMeasures {
public:
    // The measure called `what`; created empty, with its target ratio, on first use.
    static AlternatingMeasure& named(const std::string& what, double target);
    // Prints every measure with pairs, in the order they were first used.
    static void printAll();

private:
    struct Entry {
        std::string what;
        double target;
        AlternatingMeasure measure;
    };
    // A deque: the references named() hands out stay valid as measures are added.
    static std::deque<Entry>& entries();
};

} // namespace tessarind::bench
