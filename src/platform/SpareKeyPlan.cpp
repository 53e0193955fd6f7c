#include "platform/SpareKeyPlan.h"

#include <algorithm>
#include <limits>

namespace tessarind::platform {

namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

struct SpareKey {
    unsigned code = 0;
    unsigned long symbol = 0;
    // The index of the last character typed on it; kNever while unused.
    std::size_t lastUsed = kNever;
    // The remap that gave it its symbol.
    std::size_t remap = kNever;
};

// Among the keys not typed on since `since`, an unused one, else the one typed on longest ago.
std::vector<SpareKey>::iterator leastRecentlyUsed(std::vector<SpareKey>& keys, std::size_t since) {
    auto chosen = keys.end();
    for (auto k = keys.begin(); k != keys.end(); ++k) {
        if (k->lastUsed == kNever)
            return k;
        if (k->lastUsed < since && (chosen == keys.end() || k->lastUsed < chosen->lastUsed))
            chosen = k;
    }
    return chosen;
}

} // namespace

SpareKeyPlan planSpareKeys(const std::vector<unsigned long>& missing,
                           const std::vector<unsigned>& spareCodes) {
    SpareKeyPlan plan;
    plan.codes.assign(missing.size(), 0);
    const bool anyMissing =
        std::any_of(missing.begin(), missing.end(), [](unsigned long s) { return s != 0; });
    if (!anyMissing)
        return plan;
    if (spareCodes.empty())
        return {};
    std::vector<SpareKey> keys;
    for (const unsigned code : spareCodes)
        keys.push_back({code});
    for (std::size_t i = 0; i < missing.size(); ++i) {
        const unsigned long symbol = missing[i];
        if (symbol == 0)
            continue;
        auto key = std::find_if(keys.begin(), keys.end(), [&](const SpareKey& k) {
            return k.remap != kNever && k.symbol == symbol;
        });
        if (key == keys.end()) {
            key = leastRecentlyUsed(keys, plan.remaps.empty() ? 0 : plan.remaps.back().before);
            if (plan.remaps.empty() || key == keys.end()) {
                // Every key has been typed on since the last remap: a new one, after those
                // keys are read.
                plan.remaps.push_back({i, {}, {}});
                key = leastRecentlyUsed(keys, i);
            }
            if (key->remap == kNever)
                plan.used.push_back(key->code);
            key->symbol = symbol;
            key->remap = plan.remaps.size() - 1;
            plan.remaps.back().codes.push_back(key->code);
            plan.remaps.back().symbols.push_back(symbol);
        }
        key->lastUsed = i;
        plan.codes[i] = key->code;
    }
    return plan;
}

} // namespace tessarind::platform
