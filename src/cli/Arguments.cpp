/*
 * Holds the table of the command line's commands and checks a list of arguments against it. The
 * first argument picks the command, whose entry then decides which options are known, which of
 * them take a value and how many operands may follow. Parsing stops at the first mistake and
 * returns its message in place of the arguments; otherwise the message is empty. The tables are
 * constant, so a parse changes no shared state.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <array>

namespace tessarind::cli {

namespace {

// An option is its long name, its short letter (0 when it has none) and whether it takes a value.
constexpr OptionSpec kHelp{"help", 'h', false};
constexpr OptionSpec kPasswordStdin{"password-stdin", 0, false};

constexpr std::array kNoOptions{kHelp, kPasswordStdin};
constexpr std::array kShowOptions{kHelp, kPasswordStdin, OptionSpec{"show-protected", 's', false},
                                  OptionSpec{"attribute", 'a', true}};
constexpr std::array kClipOptions{kHelp, kPasswordStdin, OptionSpec{"attribute", 'a', true}};

// The options that set a record's fields, shared by add and edit.
constexpr std::array kFieldOptions{
    kHelp,
    kPasswordStdin,
    OptionSpec{"username", 'u', true},
    OptionSpec{"url", 0, true},
    OptionSpec{"notes", 0, true},
    OptionSpec{"pop3", 0, true},
    OptionSpec{"smtp", 0, true},
    OptionSpec{"info1", 0, true},
    OptionSpec{"info2", 0, true},
    OptionSpec{"info3", 0, true},
    OptionSpec{"info4", 0, true},
    OptionSpec{"password-prompt", 'p', false},
    OptionSpec{"generate", 'g', false},
    OptionSpec{"length", 'L', true},
};
constexpr std::array kAddOptions = kFieldOptions;
// Edit takes all that add does and also a new title, so the array is one longer and the last
// place, left free by the copy, holds that option.
constexpr auto kEditOptions = [] {
    std::array<OptionSpec, kFieldOptions.size() + 1> options{};
    std::copy(kFieldOptions.begin(), kFieldOptions.end(), options.begin());
    options.back() = OptionSpec{"title", 't', true};
    return options;
}();

constexpr std::array kGenerateOptions{kHelp, kPasswordStdin, OptionSpec{"length", 'L', true}};
constexpr std::array kExportOptions{kHelp, kPasswordStdin, OptionSpec{"output", 'o', true}};

// The two numbers that end each entry are the fewest and the most operands accepted: clip takes 1
// or 2, the record and perhaps the seconds.
const std::array kCommands{
    CommandSpec{"ls", "[web|email|misc]", "List the records", kNoOptions, 0, 1},
    CommandSpec{"show", "[-s] [-a FIELD] RECORD", "Show a record's fields", kShowOptions, 1, 1},
    CommandSpec{"search", "TEXT", "Find the records that hold a text", kNoOptions, 1, 1},
    CommandSpec{"clip", "[-a FIELD] RECORD [SECONDS]", "Copy a field to the clipboard",
                kClipOptions, 1, 2},
    CommandSpec{"add",
                "[-u USER] [--url URL] [--notes TEXT] [--pop3 HOST] [--smtp HOST] "
                "[--info1..--info4 TEXT] [-p | -g [-L LENGTH]] RECORD",
                "Add a record", kAddOptions, 1, 1},
    CommandSpec{"edit",
                "[-t TITLE] [-u USER] [--url URL] [--notes TEXT] [--pop3 HOST] "
                "[--smtp HOST] [--info1..--info4 TEXT] [-p | -g [-L LENGTH]] RECORD",
                "Change a record", kEditOptions, 1, 1},
    CommandSpec{"rm", "RECORD", "Delete a record", kNoOptions, 1, 1},
    CommandSpec{"generate", "[-L LENGTH]", "Make a new password", kGenerateOptions, 0, 0},
    CommandSpec{"export", "[-o FILE]", "Write every record to a CSV file", kExportOptions, 0, 0},
    CommandSpec{"import", "FILE", "Add the records of a CSV file", kNoOptions, 1, 1},
    CommandSpec{"merge", "FILE", "Merge another store of the same user", kNoOptions, 1, 1},
};

const CommandSpec* commandNamed(std::string_view name) {
    const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                    [name](const CommandSpec& c) { return c.name == name; });
    return found != kCommands.end() ? &*found : nullptr;
}

const OptionSpec* optionOf(const CommandSpec& command, std::string_view name, char shortName) {
    const auto found =
        std::find_if(command.options.begin(), command.options.end(), [&](const OptionSpec& o) {
            // A short letter of 0 means a search by long name. Options without a letter also store
            // 0, so they can be reached only by their long name.
            return shortName != 0 ? o.shortName == shortName : o.name == name;
        });
    return found != command.options.end() ? &*found : nullptr;
}

ParsedArguments usageError(std::string error) {
    return {std::nullopt, std::move(error)};
}

} // namespace

std::span<const CommandSpec> commands() {
    return kCommands;
}

// Expects the arguments without the program's own name: args[0] is already the command.
ParsedArguments parseArguments(std::span<const std::string> args) {
    Arguments parsed;
    if (args.empty())
        return usageError("No command given.");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        parsed.help = true;
        // An unknown name after "help" is no error; it leaves the command null, and anything
        // further is ignored.
        if (first == "help" && args.size() > 1)
            parsed.command = commandNamed(args[1]);
        return {std::move(parsed), {}};
    }
    if (first == "--version") {
        parsed.version = true;
        return {std::move(parsed), {}};
    }
    parsed.command = commandNamed(first);
    if (parsed.command == nullptr)
        return usageError("Unknown command: " + std::string(first) + ".");
    const CommandSpec& command = *parsed.command;

    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" are operands. After "--" everything is, so a record
        // whose name starts with a dash can still be given.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::optional<std::string> value;
        std::string shown;
        if (arg.starts_with("--")) {
            // Only the first "=" divides name from value: "--url=a?b=c" has its "=" at 5, which
            // gives the name "url" and the value "a?b=c". "--notes=" gives an empty value, which
            // still counts as given.
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
            shown = "--" + name;
            option = optionOf(command, name, 0);
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
        } else {
            shown = arg.substr(0, 2);
            option = optionOf(command, {}, arg[1]);
            // What follows the letter is its value: "-L20" means a length of 20. After a letter
            // that takes none, the rest would be further letters, and "-sa" is refused rather than
            // split.
            if (arg.size() > 2) {
                if (option != nullptr && !option->takesValue)
                    return usageError("Options are given one at a time: " + arg + ".");
                value = arg.substr(2);
            }
        }
        if (option == nullptr)
            return usageError("Unknown option for " + std::string(command.name) + ": " + shown +
                              ".");
        if (!option->takesValue) {
            // Only the long form with "=" gets here with a value, as in "--help=x"; the short form
            // was refused above.
            if (value)
                return usageError(shown + " takes no value.");
            if (option->name == "help")
                parsed.help = true;
            else if (option->name == "password-stdin")
                parsed.passwordStdin = true;
            else
                parsed.flags.emplace(option->name);
            continue;
        }
        if (!value) {
            if (i + 1 == args.size())
                return usageError(shown + " needs a value.");
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // step of i keeps the loop from reading it again as an option or operand.
            value = args[++i];
        }
        // Values are kept under the long name, so "-u a --username b" counts as the same option
        // twice.
        if (parsed.values.contains(option->name))
            return usageError(shown + " is given twice.");
        parsed.values.emplace(std::string(option->name), std::move(*value));
    }
    // Help is answered before the operands are counted, so "show --help" needs no record. Mistakes
    // in the options have already been reported by then, even those after the help option.
    if (parsed.help)
        return {std::move(parsed), {}};
    // Option values are not among the operands: "clip -a FIELD RECORD" counts as one.
    const int operands = static_cast<int>(parsed.operands.size());
    if (operands < command.leastOperands)
        return usageError("Missing arguments. Usage: tessarind-cli " + std::string(command.name) +
                          " " + std::string(command.synopsis));
    if (operands > command.mostOperands)
        return usageError("Too many arguments for " + std::string(command.name) + ".");
    return {std::move(parsed), {}};
}

} // namespace tessarind::cli
