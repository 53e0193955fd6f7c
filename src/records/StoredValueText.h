#pragma once

#include <string>
#include <string_view>

namespace tessarind::records {

// The text of a stored value, as UTF-8. A value that is well-formed UTF-8 is its own text. Any
// other was written in the Windows code page (older saves, a text editor on Windows) and is
// read as Windows-1252, one character a byte; the five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90 and 0x9D) become the control characters of the same number, as web
// browsers read them. Every byte thus reads as some character: no value is refused or shown
// as replacement characters.
std::string storedValueText(std::string_view stored);

} // namespace tessarind::records
