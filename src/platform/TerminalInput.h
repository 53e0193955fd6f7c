#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessarind::platform {

// Asks on the controlling terminal (/dev/tty, never standard input or output) and reads one
// line without echo, so that a program talking to us over standard input and output is not
// mixed up with the question. The line break is not part of the answer. Nothing when there
// is no terminal or the read failed. A signal that ends the program meanwhile gives the
// terminal its echo back first.
std::optional<std::string> askTerminalHidden(std::string_view prompt);

// Whether standard input is a terminal.
bool standardInputIsTerminal();

// Reads one line from standard input, byte by byte so that the next line stays there for
// the next reader; a CR before the LF is dropped. Nothing at the end of the input before
// any byte.
std::optional<std::string> readStandardInputLine();

} // namespace tessarind::platform
