#pragma once

#include <string>
#include <string_view>

namespace tessarind::csv {

// A field of a file to import, made into a value that the working copy stores and gives back
// exactly, and what that took.
struct ImportedText {
    std::string value;
    bool lineBreaks = false; // each line break (LF, CRLF or CR) became one blank
    bool unstorable = false; // NUL removed, or bytes that are no UTF-8 text replaced by U+FFFD
    bool cut = false;        // longer than a value can be: cut at 255 characters
};

ImportedText importedText(std::string_view field);

// Whether `field` is its own value: short printable ASCII, as most fields are.
bool isStorableAsIs(std::string_view field);

} // namespace tessarind::csv
