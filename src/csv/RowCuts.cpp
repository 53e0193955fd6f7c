#include "csv/RowCuts.h"

#include "csv/LineEnds.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessarind::csv {

namespace {

// How often `c` occurs in `text`, eight bytes at a time: a byte equal to `c` is a zero byte
// in x = word ^ c, and ~(((x & 0x7F..) + 0x7F..) | x | 0x7F..) has the high bit of exactly
// the zero bytes of x set.
std::size_t occurrences(std::string_view text, char c) {
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    std::size_t count = 0;
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + pos, 8);
        const std::uint64_t x = word ^ pattern;
        // The high bits gathered into one byte's sum: a multiply, not a call to count bits.
        const std::uint64_t matches = (~(((x & kLows) + kLows) | x | kLows)) >> 7U;
        count += static_cast<std::size_t>((matches * 0x0101010101010101ULL) >> 56U);
    }
    return count + static_cast<std::size_t>(std::count(text.begin() + pos, text.end(), c));
}

// Where `text` can be cut into `parts` parts of about equal size: after the first line end
// from each such point on with an even number of quotes before it. Cuts that would leave a
// part empty are left out.
std::vector<std::size_t> cutsBetweenRows(std::string_view text, std::size_t parts) {
    std::vector<std::size_t> cuts;
    std::size_t pos = 0;
    std::size_t quotes = 0;
    LineEnds lineEnds(text);
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t from = std::max(pos, text.size() / parts * part);
        quotes += occurrences(text.substr(pos, from - pos), '"');
        pos = from;
        while (pos < text.size()) {
            const std::size_t end = lineEnds.after(pos);
            quotes += occurrences(text.substr(pos, end - pos), '"');
            pos = end;
            if (quotes % 2 == 0)
                break;
        }
        if (pos >= text.size())
            break;
        cuts.push_back(pos);
    }
    return cuts;
}

} // namespace

std::size_t partsFor(std::size_t bytes, std::size_t threads) {
    // Only parts large enough to outweigh starting a thread pay off.
    constexpr std::size_t kMostParts = 8;
    constexpr std::size_t kLeastPartBytes = 128 * 1024;
    return std::clamp<std::size_t>(bytes / kLeastPartBytes, 1,
                                   std::max<std::size_t>(1, std::min(kMostParts, threads)));
}

std::vector<std::string_view> partsOfWholeRows(std::string_view text) {
    // Parsing threads besides the handling one pay off only with a core for each.
    return partsOfWholeRows(text, partsFor(text.size(), platform::usableCores() - 1));
}

std::vector<std::string_view> partsOfWholeRows(std::string_view text, std::size_t parts) {
    std::vector<std::string_view> result;
    std::size_t begin = 0;
    for (const std::size_t cut : cutsBetweenRows(text, parts)) {
        result.push_back(text.substr(begin, cut - begin));
        begin = cut;
    }
    result.push_back(text.substr(begin));
    return result;
}

int linesOf(std::string_view part) {
    std::size_t lines = occurrences(part, '\n');
    for (std::size_t cr = part.find('\r'); cr != std::string_view::npos;
         cr = part.find('\r', cr + 1)) {
        if (cr + 1 == part.size() || part[cr + 1] != '\n')
            ++lines;
    }
    return static_cast<int>(lines);
}

} // namespace tessarind::csv
