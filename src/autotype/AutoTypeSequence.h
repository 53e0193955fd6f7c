#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessarind::autotype {

// What auto-type types into another program's window, step by step.
struct TypeStep {
    enum class Kind { Text, UserName, Password, Tab, Enter, Delay };
    Kind kind = Kind::Text;
    std::string text; // Text: the characters, in UTF-8
    int delayMs = 0;  // Delay: how long to wait

    bool operator==(const TypeStep&) const = default;
};

inline constexpr std::string_view kDefaultSequence = "{USERNAME}{TAB}{PASSWORD}{ENTER}";
inline constexpr int kMaxDelayMs = 10000;

// A sequence that cannot be typed: the placeholder (or the unclosed brace and what follows)
// that is not one of ours, as the user wrote it.
struct SequenceError {
    std::string placeholder;
};

// Reads a sequence: {USERNAME}, {PASSWORD}, {TAB}, {ENTER}, {DELAY=ms} (0 to 10,000), {{} and
// {}} for literal braces, and plain text, which runs until the next brace. Placeholder
// names ignore case. A lone closing brace is plain text.
std::variant<std::vector<TypeStep>, SequenceError> parseSequence(std::string_view sequence);

} // namespace tessarind::autotype
