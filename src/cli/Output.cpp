/*
 * Writes results to standard output exactly as given and messages to standard error as flushed
 * lines, so redirected results stay free of messages.
 */
#include "cli/Output.h"

#include <cstdio>
#include <string>

namespace tessarind::cli {

bool printResult(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

void tell(std::string_view message) {
    std::string line(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

ExitCode usageError(std::string_view message) {
    tell(message);
    tell("Try 'tessarind-cli --help'.");
    return kUsage;
}

} // namespace tessarind::cli
