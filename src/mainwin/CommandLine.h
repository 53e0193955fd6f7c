#pragma once

#include <string>
#include <string_view>

namespace tessarind::mainwin {

// What the program was asked for on its command line. It takes only --help and --version of
// its own; the options the window toolkit reads (-platform, -style, -session from a session
// restore and the rest) pass through to it untouched.
enum class CommandLineRequest {
    Run,     // no argument of ours: start as usual
    Help,    // print the usage and end
    Version, // print the version and end
    Refused, // an argument nobody takes: the usage on standard error, exit code 2
};

struct CommandLineVerdict {
    CommandLineRequest request = CommandLineRequest::Run;
    std::string refusedArgument; // with Refused: the first argument that was not taken
};

// Reads argv[1..argc-1] without changing them. Decided before anything else, so that no
// request but Run needs a display or touches a file.
CommandLineVerdict readCommandLine(int argc, const char* const argv[]);

// The usage text, ending in a line break.
std::string usageText();
// "Tessarind <version>", ending in a line break.
std::string versionText();

// Carries a verdict other than Run out on standard output or standard error and returns the
// exit code; returns -1 for Run.
int answerCommandLine(const CommandLineVerdict& verdict);

} // namespace tessarind::mainwin
