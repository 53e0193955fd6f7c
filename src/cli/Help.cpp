/*
 * Builds a help page as one string and hands it to printResult() in a single call. Without a
 * command the page lists the whole command table; with one it is put together from that command's
 * specification. The paragraphs on records and the login are constants used by both pages, so
 * their wording stays the same.
 */
#include "cli/Commands.h"

#include <string>

namespace tessarind::cli {

namespace {

constexpr std::string_view kRecordHelp =
    "RECORD is web/NAME, email/NAME or misc/NAME, or the category and the record's number\n"
    "(web/3). A name of digits only is a number: web/=3 names the record called \"3\".\n"
    "A name matches exactly, or else without regard to case and accents.\n";

constexpr std::string_view kFieldHelp =
    "FIELD is title, username, password, url, notes, pop3, smtp or info1 to info4, as the\n"
    "category has them.\n";

constexpr std::string_view kLoginHelp =
    "The login password is asked for on the terminal; --password-stdin reads it from the\n"
    "first line of standard input instead.\n";

} // namespace

void printHelp(const CommandSpec* command) {
    std::string out;
    if (command == nullptr) {
        out = "Usage: tessarind-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
              "       tessarind-cli --help | --version | COMMAND --help\n\n"
              "The records of the Tessarind store in the folder of this program.\n\n"
              "Commands:\n";
        for (const CommandSpec& each : commands()) {
            std::string name(each.name);
            // Pads the name to a column of ten: "clip" gets six blanks after it. A longer name
            // would be cut and one of ten would touch its summary, so names have to stay shorter
            // than that.
            name.resize(10, ' ');
            out += "  " + name + std::string(each.summary) + "\n";
        }
        out += "\n";
        out += kRecordHelp;
        out += "\n";
        out += kLoginHelp;
        out += "\nExit status: 0 done, 1 failed, 2 wrong usage.\n";
    } else {
        // The full stop after the summary is added here, so summaries in the command table are
        // written without one.
        out = "Usage: tessarind-cli " + std::string(command->name) + " " +
              std::string(command->synopsis) + "\n\n" + std::string(command->summary) + ".\n\n";
        // Only what this command's synopsis names.
        if (command->synopsis.find("RECORD") != std::string_view::npos)
            out += kRecordHelp;
        // The search is for the capitals anywhere in the synopsis, so the wording of the synopsis
        // decides which paragraphs a command's page gets.
        if (command->synopsis.find("FIELD") != std::string_view::npos)
            out += kFieldHelp;
        // generatePassword() takes no store folder and so has no login to explain.
        if (command->name != "generate")
            out += std::string("\n").append(kLoginHelp);
    }
    printResult(out);
}

} // namespace tessarind::cli
