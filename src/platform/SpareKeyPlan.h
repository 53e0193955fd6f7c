#pragma once

#include <cstddef>
#include <vector>

namespace tessarind::platform {

// Which spare keycode (one with no symbols in the keyboard map) types each character of a text
// that no key of the layout produces, and when the map must change for it. The map is changed
// as seldom as possible: a receiver reads it when told of a change, maybe long after the keys
// were sent, so a keycode keeps its symbol until every key sent on it has been read.
struct SpareKeyPlan {
    // Keycodes given the symbols at once, before the character at `before` is typed. Between
    // two remaps the map does not change.
    struct Remap {
        std::size_t before = 0;
        std::vector<unsigned> codes;
        std::vector<unsigned long> symbols;
    };

    // Per character, its spare keycode; 0 for a character of the layout.
    std::vector<unsigned> codes;
    std::vector<Remap> remaps;
    // Every spare keycode that was given a symbol, to be emptied again once the text is typed.
    std::vector<unsigned> used;
};

// `missing` holds per character its symbol when no key of the layout produces it, else 0.
// Distinct symbols get their own keycodes while there are enough; past that the least recently
// used keycode takes the next symbol, in a remap of its own. Empty when a symbol is missing and
// there is no spare keycode at all.
SpareKeyPlan planSpareKeys(const std::vector<unsigned long>& missing,
                           const std::vector<unsigned>& spareCodes);

} // namespace tessarind::platform
