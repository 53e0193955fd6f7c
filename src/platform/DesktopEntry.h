#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessarind::platform {

// The Desktop Entry rules for writing values into a .desktop or .directory file.

// One argument of an Exec line: always between double quotation marks, with '"', '`', '$'
// and '\' escaped by a backslash and '%' doubled, so that no character of it is read as a
// separator or a field code.
std::string quotedExecArgument(std::string_view argument);

// An Exec line that runs exactly `arguments` (the program first).
std::string execLine(const std::vector<std::string>& arguments);

// A string value as the file stores it: '\' and the line breaks and tabs escaped, a leading
// blank written as "\s".
std::string escapedValue(std::string_view value);

} // namespace tessarind::platform
