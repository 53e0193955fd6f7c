#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tessarind::csv {

// `text` cut into parts that each hold whole rows, for parsing each on a thread of its own:
// as many as the cores this process may use and the text's size make worth it, one core
// being the caller's (one part, the whole text, for a small text or one or two cores), of about
// equal size. Each cut lies after a line end with an even number of quotes before it: in
// well-formed CSV that is outside every quoted field, as each quote opens, closes or doubles one;
// should a part be malformed, its parse fails before the cut as the whole text's would.
std::vector<std::string_view> partsOfWholeRows(std::string_view text);
// The same in at most `parts` parts, whatever the machine.
std::vector<std::string_view> partsOfWholeRows(std::string_view text, std::size_t parts);
// How many parts `bytes` of text are worth cutting into for `threads` threads: one a thread
// at most, each large enough to outweigh starting its thread, at least one.
std::size_t partsFor(std::size_t bytes, std::size_t threads);

// The lines that `part`, which ends at a line end, holds: each LF, CRLF and CR counted once.
int linesOf(std::string_view part);

} // namespace tessarind::csv
