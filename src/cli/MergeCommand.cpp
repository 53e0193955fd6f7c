#include "cli/Commands.h"

namespace tessarind::cli {

ExitCode mergeStore(const Arguments&, const std::filesystem::path&) {
    tell("merge is not built yet.");
    return kFailed;
}

} // namespace tessarind::cli
