#pragma once

#include <string>
#include <string_view>

namespace tessarind::records {

// A text as the search compares it: case folded and without accents (decomposed, the
// combining marks dropped), as UTF-8. "Élan", "elan" and "ÉLAN" fold to the same text. The
// common letters that do not decompose are spelled out: "Ærø" folds as "aero", "ß" as "ss".
// The window's search box and the command line's search fold the same way.
std::string foldForSearch(std::string_view utf8);

// Appends the folded `utf8` to `folded`: the search index folds half a million cells at once,
// and plain ASCII, the common case, takes a byte loop instead of a round trip through UTF-16.
void appendFolded(std::string& folded, std::string_view utf8);

} // namespace tessarind::records
