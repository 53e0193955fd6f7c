// merge: another store of the same user (a sync tool's conflict copy, a backup) merged into
// the records by the same rules as a store replaced under the window.
#include "cli/Commands.h"
#include "cli/WriteSession.h"
#include "records/MergeReport.h"

#include <string>

namespace tessarind::cli {

ExitCode mergeStore(const Arguments& arguments, const std::filesystem::path& folder) {
    const std::filesystem::path other = arguments.operands[0];
    WriteSession write(folder);
    if (const ExitCode failed = write.logInAndOpen(arguments.passwordStdin))
        return failed;
    if (const ExitCode ended = write.mayChange())
        return write.close(ended);
    const records::MergeReport report = write.session().mergeFrom(other);
    const std::string message = records::mergeMessage(report, other);
    if (report.kind == records::MergeReport::Kind::NothingNew)
        tell("Nothing new came in from " + other.string() + ".");
    else
        tell(message);
    const bool merged = report.kind == records::MergeReport::Kind::Merged ||
                        report.kind == records::MergeReport::Kind::NothingNew;
    return write.close(merged ? kDone : kFailed);
}

} // namespace tessarind::cli
