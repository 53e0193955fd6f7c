/*
 * Carries out program manager group commands by writing freedesktop menu files. A conversation
 * begins with open(), whose topic must match before execute() accepts a command. execute() then
 * parses one bracketed command and picks createGroup(), showGroup() or addItem() by its
 * lower-cased name. The first two set the active group, which addItem() needs and which outlasts
 * close(). Group and item names are reduced to ids that form the file names, and a category built
 * from the group id ties each entry to its submenu.
 */
#include "platform/FreedesktopMenu.h"

#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessarind::platform {

namespace {

// In lower case, because open() lowers the requested topic before comparing.
constexpr std::string_view kTopic = "progman|progman";

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A file-name-safe form of a name: lower-case letters and digits, anything else one '-'.
std::string fileId(std::string_view name) {
    // For example "Main Tools (2)" becomes "main-tools-2": the blank and '(' share one '-', and
    // the '-' that ')' leaves at the end is removed below. Leading characters of that kind add
    // nothing, as the id is still empty.
    std::string id;
    for (const unsigned char c : name) {
        if (std::isalnum(c) != 0)
            id += static_cast<char>(std::tolower(c));
        else if (!id.empty() && id.back() != '-')
            id += '-';
    }
    while (!id.empty() && id.back() == '-')
        id.pop_back();
    // A name without a letter or digit still needs a file name, so it gets a fixed one.
    return id.empty() ? std::string("group") : id;
}

// Escapes text that stands between tags; quotation marks stay as they are, so the result does not
// suit an attribute value.
std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

struct Command {
    std::string name;
    std::vector<std::string> arguments;
};

// "[Name(arg,arg,...)]". An argument between double quotation marks runs to the quotation
// mark that is followed by the next ',' or the end, so it may hold commas, parentheses and
// brackets; any other argument runs to the next ',' and loses its surrounding blanks.
std::optional<Command> parsed(std::string_view text) {
    text = trimmed(text);
    // The shortest text that passes is "[()]", so at least two characters remain without the
    // brackets and back() below has one to read.
    if (text.size() < 4 || text.front() != '[' || text.back() != ']')
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || text.back() != ')')
        return std::nullopt;
    Command command{std::string(trimmed(text.substr(0, open))), {}};
    // For "CreateGroup(a,b)" the size is 16 and the parenthesis is at 11, so 16 - 11 - 2 = 3
    // characters remain: "a,b".
    std::string_view rest = text.substr(open + 1, text.size() - open - 2);
    // Each round takes one argument and returns after the last. Empty parentheses, or a comma at
    // the end, give an empty argument rather than none.
    while (true) {
        std::string_view start = rest;
        while (!start.empty() && start.front() == ' ')
            start.remove_prefix(1);
        if (!start.empty() && start.front() == '"') {
            std::size_t close = std::string_view::npos;
            // In "a "b" c",x the marks around b are followed by other text, so they belong to the
            // argument; the mark after c is followed by a comma and closes it.
            for (std::size_t i = 1; i < start.size() && close == std::string_view::npos; ++i) {
                if (start[i] != '"')
                    continue;
                const std::string_view after = trimmed(start.substr(i + 1));
                if (after.empty() || after.front() == ',')
                    close = i;
            }
            if (close == std::string_view::npos)
                return std::nullopt;
            command.arguments.emplace_back(start.substr(1, close - 1));
            rest = start.substr(close + 1);
            // Only blanks can stand between the closing mark and this comma, so skipping to it
            // loses nothing.
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos)
                return command;
            rest.remove_prefix(comma + 1);
            continue;
        }
        const std::size_t comma = rest.find(',');
        command.arguments.emplace_back(trimmed(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            return command;
        rest.remove_prefix(comma + 1);
    }
}

// The regular-file test is needed because folders usually have execute permission too. stat()
// follows links, so a link to a program counts as one.
bool isExecutableFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(file.c_str(), X_OK) == 0;
}

// Creates the missing parent folders first, since a new user account may have none of them;
// folders already there are no error.
bool writeFile(const std::filesystem::path& file, const std::string& content) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return false;
    return replaceFileContents(file, content, Durability::AtomicOnly);
}

class FreedesktopProgramManager final : public DdeClient {
public:
    explicit FreedesktopProgramManager(XdgFolders folders) : folders_(std::move(folders)) {}

    bool open(const std::string& topic) override {
        connected_ = lowered(topic) == kTopic;
        return connected_;
    }
    void setTimeout(std::chrono::seconds) override {
        // Every command is carried out at once, by writing files.
    }
    bool execute(const std::string& text) override {
        if (!connected_)
            return false;
        const std::optional<Command> command = parsed(text);
        if (!command)
            return false;
        const std::string name = lowered(command->name);
        const std::vector<std::string>& arguments = command->arguments;
        // Surplus arguments are ignored, such as the file of CreateGroup and the number of
        // ShowGroup. Unknown names and missing arguments fall through to the refusal.
        if (name == "creategroup" && !arguments.empty())
            return createGroup(arguments[0]);
        if (name == "showgroup" && !arguments.empty())
            return showGroup(arguments[0]);
        if (name == "additem" && arguments.size() >= 2)
            return addItem(arguments[0], arguments[1]);
        return false;
    }
    void close() override { connected_ = false; }

private:
    std::filesystem::path menuFile(const std::string& group) const {
        return folders_.configHome / "menus" / "applications-merged" / (fileId(group) + ".menu");
    }
    std::filesystem::path directoryFile(const std::string& group) const {
        return folders_.dataHome / "desktop-directories" / (fileId(group) + ".directory");
    }
    // The link between a submenu and its entries: createGroup() includes this category and
    // addItem() writes it, so both must form it alike. The "X-" prefix marks a category outside
    // the registered ones.
    static std::string category(const std::string& group) { return "X-" + fileId(group); }

    bool createGroup(const std::string& group) {
        const std::string directory =
            "[Desktop Entry]\nType=Directory\nName=" + escapedValue(group) + "\n";
        // The submenu selects entries by category instead of listing them, so addItem() never has
        // to rewrite this file.
        const std::string menu =
            "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
            "<Menu>\n"
            "  <Name>Applications</Name>\n"
            "  <Menu>\n"
            "    <Name>" +
            xmlEscaped(group) +
            "</Name>\n"
            "    <Directory>" +
            directoryFile(group).filename().string() +
            "</Directory>\n"
            "    <Include>\n"
            "      <Category>" +
            category(group) +
            "</Category>\n"
            "    </Include>\n"
            "  </Menu>\n"
            "</Menu>\n";
        // The directory entry first: the menu file is what makes the submenu appear.
        if (!writeFile(directoryFile(group), directory) || !writeFile(menuFile(group), menu))
            return false;
        // Set only after both files are written; after a failure, items still go to the group that
        // was active before.
        activeGroup_ = group;
        return true;
    }

    // Looks for the menu file on disk rather than in memory, so a group made by an earlier run can
    // be shown again.
    bool showGroup(const std::string& group) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(menuFile(group), error))
            return false;
        activeGroup_ = group;
        return true;
    }

    bool addItem(const std::string& commandLine, const std::string& item) {
        if (!activeGroup_)
            return false;
        // The whole string is one path and is not split at blanks, so a path may hold them.
        const std::filesystem::path target(commandLine);
        const bool isProgram = isExecutableFile(target);
        // A menu drops an entry whose Exec names a program it cannot find, and looks for it
        // before it undoes the doubling of '%'. So env, which every system has, starts the
        // opener (which may be missing) and a program whose path holds '%'; TryExec, which
        // is not doubled, then names that program.
        const bool pathHoldsPercent = commandLine.find('%') != std::string::npos;
        std::vector<std::string> arguments;
        if (!isProgram)
            arguments = {"/usr/bin/env", "xdg-open", commandLine};
        else if (pathHoldsPercent)
            arguments = {"/usr/bin/env", commandLine};
        else
            arguments = {commandLine};
        // Two layers in this order: execLine() makes one command line of the arguments, then
        // escapedValue() fits it to the entry file, as for every other value.
        std::string entry = "[Desktop Entry]\nType=Application\nName=" + escapedValue(item) +
                            "\nExec=" + escapedValue(execLine(arguments)) + "\n";
        if (isProgram && pathHoldsPercent)
            entry += "TryExec=" + escapedValue(commandLine) + "\n";
        // The window class that the toolkit gives a program: its file name. A dock ties the
        // program's windows to this entry by it.
        if (isProgram)
            entry += "StartupWMClass=" + escapedValue(target.filename().string()) + "\n";
        // The icon that lies beside the item's file under the same name, as the program's own.
        std::filesystem::path icon = target;
        // "/opt/app/tool.bin" looks for "/opt/app/tool.svg". An item that is itself that .svg file
        // is left without an icon by the comparison below.
        icon.replace_extension(".svg");
        std::error_code error;
        if (icon != target && std::filesystem::is_regular_file(icon, error))
            entry += "Icon=" + escapedValue(icon.string()) + "\n";
        entry += "Categories=" + category(*activeGroup_) + ";\n";
        // The group's id comes first so that two groups can each hold an item of the same name:
        // "Main Tools" with "Read Me" gives "main-tools-read-me.desktop".
        const std::filesystem::path file =
            folders_.dataHome / "applications" /
            (fileId(*activeGroup_) + "-" + fileId(item) + ".desktop");
        return writeFile(file, entry);
    }

    XdgFolders folders_;
    bool connected_ = false;
    // Empty until a group is created or shown; addItem() refuses until then.
    std::optional<std::string> activeGroup_;
};

// An unset, empty or relative HOME is passed over for the user's entry in the password database,
// and the root folder is the last resort, so the result is never empty through a missing HOME.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    // The rules ignore a relative path in these variables.
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/')
        return value;
    return homeFolder() / fallbackUnderHome;
}

} // namespace

XdgFolders userXdgFolders() {
    return {xdgFolder("XDG_DATA_HOME", ".local/share"), xdgFolder("XDG_CONFIG_HOME", ".config")};
}

std::shared_ptr<DdeClient> freedesktopProgramManager(XdgFolders folders) {
    return std::make_shared<FreedesktopProgramManager>(std::move(folders));
}

} // namespace tessarind::platform
