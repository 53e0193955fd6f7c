/*
 * Turns program arguments and plain strings into the text a desktop entry stores. execLine joins
 * arguments that quotedExecArgument has quoted one by one, while escapedValue works separately on
 * a whole value.
 */
#include "platform/DesktopEntry.h"

namespace tessarind::platform {

std::string quotedExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        // The backslash goes in front and the character itself still follows below, so a$5% comes
        // out as "a\$5%%".
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string execLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += quotedExecArgument(argument);
    }
    return line;
}

std::string escapedValue(std::string_view value) {
    std::string stored;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            stored += "\\\\";
            break;
        case '\n':
            stored += "\\n";
            break;
        case '\r':
            stored += "\\r";
            break;
        case '\t':
            stored += "\\t";
            break;
        case ' ':
            // Only a blank at index 0 needs the escape; " a b" is stored as "\sa b".
            stored += i == 0 ? "\\s" : " ";
            break;
        default:
            stored += c;
        }
    }
    return stored;
}

} // namespace tessarind::platform
