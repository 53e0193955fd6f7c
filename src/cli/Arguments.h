#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessarind::cli {

// One option a command takes: `--name` and, where it has one, `-x`.
struct OptionSpec {
    std::string_view name;
    char shortName = 0;
    bool takesValue = false;
};

// What a command accepts and how its help describes it.
struct CommandSpec {
    std::string_view name;
    std::string_view synopsis; // the operands and options after the command's name
    std::string_view summary;  // one line for the overall help
    std::span<const OptionSpec> options;
    int leastOperands = 0;
    int mostOperands = 0;
};

// The command line as given: the command, its options by long name and its operands.
struct Arguments {
    const CommandSpec* command = nullptr; // null for the program's own --help and --version
    bool help = false;
    bool version = false;
    bool passwordStdin = false;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;
    std::vector<std::string> operands;

    bool has(std::string_view option) const {
        return flags.contains(option) || values.contains(option);
    }
    const std::string* value(std::string_view option) const {
        const auto found = values.find(option);
        return found != values.end() ? &found->second : nullptr;
    }
};

// Every command, in the order the help lists them.
std::span<const CommandSpec> commands();

struct ParsedArguments {
    std::optional<Arguments> arguments;
    std::string error; // a usage error, when there are no arguments
};

// Parses `args` (without the program's name). Options may come before, between and after
// the operands; `--` ends them; `--name=value` and `--name value` both work, and so does
// `-xVALUE` for a short option with a value.
ParsedArguments parseArguments(std::span<const std::string> args);

} // namespace tessarind::cli
