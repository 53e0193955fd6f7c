#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessarind::autotype {

// A record the global shortcut may type: where it is, and what a window's title may name.
struct TitleCandidate {
    int category = 0;
    int record = 0;
    std::string name;
    std::string address;
};

// The host of an address, lower case and without a leading `www.`: `https://www.Shop.example:8
// /login` gives `shop.example`; an address without one gives nothing.
std::string hostOf(std::string_view address);

struct TitleMatches {
    // The records the title names, in the order given; byHost tells whether the host of each
    // appears in the title (else its name does, as a whole word).
    std::vector<TitleCandidate> records;
    std::vector<bool> byHost;

    // One record, found by its host: typed at once. Any other non-empty result is offered to
    // choose from, because a page sets its own title.
    bool typeAtOnce() const { return records.size() == 1 && byHost.front(); }
};

// The records whose address's host appears in `title`, or whose name appears in it as a whole
// word; case is ignored for ASCII letters, and names shorter than three characters never match.
TitleMatches matchTitle(std::string_view title, const std::vector<TitleCandidate>& candidates);

} // namespace tessarind::autotype
