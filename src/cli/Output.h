#pragma once

#include <string_view>

namespace tessarind::cli {

// How a command ends: done, failed (a wrong password, no such record, a failed save, a
// malformed store) or called wrongly.
enum ExitCode : int { kDone = 0, kFailed = 1, kUsage = 2 };

// Results go to standard output; false when it could not be written (a closed pipe).
bool printResult(std::string_view text);
// Messages go to standard error, a line each. Never anything secret.
void tell(std::string_view message);
// A usage error, with the hint to the help.
ExitCode usageError(std::string_view message);

} // namespace tessarind::cli
