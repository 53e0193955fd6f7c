// tessarind-cli: the records of the store in this program's folder, from a terminal.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Messages.h"
#include "cli/Output.h"
#include "platform/FailedWriteSignals.h"
#include "platform/FileOps.h"
#include "platform/ProcessHardening.h"
#include "platform/ProgramFolder.h"

#include <string>
#include <vector>

using namespace tessarind;

namespace {

cli::ExitCode run(const cli::Arguments& arguments, const std::filesystem::path& folder) {
    const std::string_view name = arguments.command->name;
    if (name == "ls")
        return cli::listRecords(arguments, folder);
    if (name == "show")
        return cli::showRecord(arguments, folder);
    if (name == "search")
        return cli::searchRecords(arguments, folder);
    if (name == "clip")
        return cli::copyField(arguments, folder);
    if (name == "add")
        return cli::addRecord(arguments, folder);
    if (name == "edit")
        return cli::editRecord(arguments, folder);
    if (name == "rm")
        return cli::removeRecord(arguments, folder);
    if (name == "export")
        return cli::exportRecords(arguments, folder);
    if (name == "import")
        return cli::importRecords(arguments, folder);
    return cli::mergeStore(arguments, folder);
}

} // namespace

int main(int argc, char* argv[]) {
    // No core dump and no debugger: the process holds every password.
    platform::forbidCoreDumpsAndTracing();
    // Before anything can create a file: the working copy holds every password in plain text.
    platform::restrictNewFilesToOwner();
    // A closed pipe (`| head`) or a full disk is a failed write, not a silent death.
    platform::reportFailedWritesInsteadOfDying();

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const cli::ParsedArguments parsed = cli::parseArguments(args);
    if (!parsed.arguments)
        return cli::usageError(parsed.error);
    const cli::Arguments& arguments = *parsed.arguments;
    if (arguments.version) {
        cli::printResult("tessarind-cli " TESSARIND_VERSION "\n");
        return cli::kDone;
    }
    if (arguments.help) {
        cli::printHelp(arguments.command);
        return cli::kDone;
    }
    if (arguments.command->name == "generate")
        return cli::generatePassword(arguments);
    const auto folder = platform::runningProgramFolder();
    if (!folder) {
        cli::tell(cli::kNoProgramFolder);
        return cli::kFailed;
    }
    return run(arguments, *folder);
}
