/*
 * Times the least work a save can cost and turns paired timings into printed figures.
 * PhysicalFloor clocks a do-nothing child, a durable replace, or both in a row. Each such time
 * goes with a caller's own time into an AlternatingMeasure, which keeps the pair and its ratio and
 * reduces them only when asked. Benchmarks reach their measure by name through one process-wide
 * list, which printAll() walks once the runs are over.
 */
#include "PhysicalFloor.h"

#include "platform/AtomicFile.h"
#include "platform/ProcessLauncher.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tessarind::bench {
namespace {

// Takes its own copy because nth_element reorders the values; the caller's vectors stay in the
// order of the pairs.
double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    const double upper = *middle;
    // With an even count, nth_element has left nothing greater before the upper middle, so the
    // largest value there is the lower middle: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + upper) / 2;
}

} // namespace

PhysicalFloor::PhysicalFloor(std::filesystem::path folder)
    : file_(std::move(folder) / "PhysicalFloor.copy") {}

bool PhysicalFloor::durableReplace(std::string_view bytes) {
    // The first call has no previous file to rename over; a save always has one.
    if (!fileExists_)
        fileExists_ = platform::replaceFileContents(file_, bytes, platform::Durability::Durable);
    return fileExists_ &&
           platform::replaceFileContents(file_, bytes, platform::Durability::Durable);
}

std::optional<double> PhysicalFloor::measureChild() const {
    return secondsOf([] { return platform::startProgram(TESSARIND_DO_NOTHING).waitForSuccess(); });
}

std::optional<double> PhysicalFloor::measureDurableReplace(std::string_view bytes) {
    // The first file is created off the clock, so the timed step is one replace over an existing
    // file and not two writes.
    if (!fileExists_ && !durableReplace(bytes))
        return std::nullopt;
    return secondsOf([&] { return durableReplace(bytes); });
}

std::optional<double> PhysicalFloor::measure(std::string_view bytes) {
    if (!fileExists_ && !durableReplace(bytes))
        return std::nullopt;
    return secondsOf([&] {
        // A failed child ends the step before the replace, and secondsOf() then gives nullopt.
        return platform::startProgram(TESSARIND_DO_NOTHING).waitForSuccess() &&
               durableReplace(bytes);
    });
}

void AlternatingMeasure::add(double saveSeconds, double floorSeconds) {
    saves_.push_back(saveSeconds);
    floors_.push_back(floorSeconds);
    // A floor of zero is stored as ratio 0, which avoids the division, keeps the three vectors
    // equally long and pulls the minimum down to 0.
    ratios_.push_back(floorSeconds > 0 ? saveSeconds / floorSeconds : 0);
}

double AlternatingMeasure::medianRatio() const {
    // The median of the ratios, not the ratio of the medians: pairs 2/1, 9/3 and 4/4 give 2, while
    // the medians 4 and 3 would give 1.33.
    return medianOf(ratios_);
}

double AlternatingMeasure::minRatio() const {
    return ratios_.empty() ? 0 : *std::min_element(ratios_.begin(), ratios_.end());
}

double AlternatingMeasure::maxRatio() const {
    return ratios_.empty() ? 0 : *std::max_element(ratios_.begin(), ratios_.end());
}

double AlternatingMeasure::medianSaveSeconds() const {
    return medianOf(saves_);
}

double AlternatingMeasure::medianFloorSeconds() const {
    return medianOf(floors_);
}

void AlternatingMeasure::print(const std::string& what, double target) const {
    if (ratios_.empty()) {
        std::printf("  %s: not measured in this run\n", what.c_str());
        return;
    }
    std::printf("  %s\n    %.3f ms against the physical floor's %.3f ms (medians of %zu "
                "alternating pairs): %.2f times (min %.2f, max %.2f)",
                what.c_str(), medianSaveSeconds() * 1e3, medianFloorSeconds() * 1e3, pairs(),
                medianRatio(), minRatio(), maxRatio());
    if (target > 0)
        std::printf(" (target %.2f: %s)", target, medianRatio() <= target ? "met" : "MISSED");
    std::printf("\n");
}

AlternatingMeasure& AlternatingMeasures::named(const std::string& what, double target) {
    std::deque<Entry>& all = entries();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.what == what; });
    if (found != all.end())
        return found->measure;
    all.push_back(Entry{what, target, {}});
    return all.back().measure;
}

void AlternatingMeasures::printAll() {
    bool any = false;
    for (const Entry& e : entries()) {
        // A measure can be named and still hold no pair, when its benchmark stopped before the
        // first add().
        if (e.measure.pairs() == 0)
            continue;
        // The heading waits for the first measure with pairs, so a run without any prints nothing.
        if (!any)
            std::printf("\nAgainst the physical floor, measured in turn with each save:\n");
        any = true;
        e.measure.print(e.what, e.target);
    }
}

std::deque<AlternatingMeasures::Entry>& AlternatingMeasures::entries() {
    static std::deque<Entry> all;
    return all;
}

} // namespace tessarind::bench
