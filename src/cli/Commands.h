#pragma once

#include "cli/Arguments.h"
#include "cli/Output.h"

#include <filesystem>

namespace tessarind::cli {

// Each command with its parsed arguments, on the store of `folder`.
ExitCode listRecords(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode showRecord(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode searchRecords(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode copyField(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode addRecord(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode editRecord(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode removeRecord(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode generatePassword(const Arguments& arguments);
ExitCode exportRecords(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode importRecords(const Arguments& arguments, const std::filesystem::path& folder);
ExitCode mergeStore(const Arguments& arguments, const std::filesystem::path& folder);

// The help of the program or of one command, on standard output.
void printHelp(const CommandSpec* command);

} // namespace tessarind::cli
