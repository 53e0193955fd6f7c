/*
 * Decides from the arguments whether the program runs, prints its help or version, or refuses to
 * start. readCommandLine() only reads and returns a verdict; answerCommandLine() does the printing
 * and gives the exit code. The window toolkit's own options are recognised and passed over, so
 * that they are not refused as unknown.
 */
#include "mainwin/CommandLine.h"

#include <array>
#include <cstdio>

namespace tessarind::mainwin {

namespace {

// The toolkit's options that take the next argument as their value.
constexpr std::array<std::string_view, 15> kToolkitOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "name",   "qmljsdebugger"};
// Those that stand alone, and those that may carry their value after '='.
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb",  "sync",        "testability"};
constexpr std::array<std::string_view, 3> kToolkitOptionsWithEquals = {
    "style=", "stylesheet=", "qmljsdebugger="};

template <std::size_t N>
bool isOneOf(std::string_view option, const std::array<std::string_view, N>& options) {
    for (const std::string_view known : options) {
        if (option == known)
            return true;
    }
    return false;
}

// A value must follow the equals sign: "style=fusion" is accepted, while "style=" alone is not.
bool carriesItsValue(std::string_view option) {
    for (const std::string_view prefix : kToolkitOptionsWithEquals) {
        if (option.size() > prefix.size() && option.starts_with(prefix))
            return true;
    }
    return false;
}

} // namespace

// Reads from left to right, and the first help, version or unknown argument decides. In "-platform
// offscreen --help" the first option takes "offscreen" with it, and then help is found. With
// nothing decisive the verdict keeps its default request.
CommandLineVerdict readCommandLine(int argc, const char* const argv[]) {
    CommandLineVerdict verdict;
    for (int i = 1; i < argc; ++i) {
        // A null entry is read as an empty argument, which matches no option and is refused.
        const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument == "--help") {
            verdict.request = CommandLineRequest::Help;
            return verdict;
        }
        if (argument == "--version") {
            verdict.request = CommandLineRequest::Version;
            return verdict;
        }
        // The toolkit reads its options with one dash or two.
        std::string_view option = argument;
        // A word without a dash leaves the option empty, so "style" is refused where "-style"
        // followed by a value is accepted.
        if (option.starts_with("--"))
            option.remove_prefix(2);
        else if (option.starts_with("-"))
            option.remove_prefix(1);
        else
            option = {};
        if (isOneOf(option, kToolkitFlags) || carriesItsValue(option))
            continue;
        // An option that needs a value but stands last falls through and is refused.
        if (isOneOf(option, kToolkitOptionsWithValue) && i + 1 < argc) {
            ++i;
            continue;
        }
        verdict.request = CommandLineRequest::Refused;
        verdict.refusedArgument = std::string(argument);
        return verdict;
    }
    return verdict;
}

std::string usageText() {
    return "Usage: Tessarind [--help | --version]\n"
           "\n"
           "Tessarind keeps your web-site, e-mail and other records behind a password.\n"
           "Started without arguments, it opens the store in its program folder (the folder\n"
           "that holds the program) and asks for your password.\n"
           "\n"
           "  --help     show this text and end\n"
           "  --version  show the version and end\n"
           "\n"
           "The window toolkit's own options (-platform, -style, -session and the like) are\n"
           "accepted as well.\n";
}

std::string versionText() {
    return std::string("Tessarind ") + TESSARIND_VERSION + "\n";
}

// Returns -1 when the program should go on and otherwise the exit code: 0 for text written, 1 for
// output that failed, 2 for a refused argument.
int answerCommandLine(const CommandLineVerdict& verdict) {
    switch (verdict.request) {
    case CommandLineRequest::Run:
        return -1;
    case CommandLineRequest::Help:
        std::fputs(usageText().c_str(), stdout);
        // Output to stdout may sit in a buffer, so a write error can show only when it is flushed.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLineRequest::Version:
        std::fputs(versionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLineRequest::Refused:
        std::fprintf(stderr, "Tessarind: unknown argument: %s\n\n",
                     verdict.refusedArgument.c_str());
        std::fputs(usageText().c_str(), stderr);
        return 2;
    }
    // Reached only by a request value that none of the cases names.
    return 2;
}

} // namespace tessarind::mainwin
