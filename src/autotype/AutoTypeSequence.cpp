/*
 * Turns a typing sequence such as {USERNAME}{TAB} into the list of steps that auto-type carries
 * out, or reports the first piece it cannot read. One left-to-right pass splits the text at
 * opening braces: plain runs are gathered into text steps, and each braced name is looked up
 * without regard to ASCII case. Nothing is kept between calls, and no partial list comes back
 * after an error.
 */
#include "autotype/AutoTypeSequence.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tessarind::autotype {

namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::optional<int> delayOf(std::string_view value) {
    // Five characters are enough for the largest delay, 10000, and keep the number far from
    // overflowing an int.
    if (value.empty() || value.size() > 5)
        return std::nullopt;
    int ms = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
    // The whole value must be digits: "50x" stops the parse early, and "-5" parses but is below
    // zero.
    if (error != std::errc{} || end != value.data() + value.size() || ms < 0 || ms > kMaxDelayMs)
        return std::nullopt;
    return ms;
}

std::optional<TypeStep> placeholder(std::string_view name) {
    using Kind = TypeStep::Kind;
    const std::string key = upper(name);
    if (key == "USERNAME")
        return TypeStep{Kind::UserName, {}, 0};
    if (key == "PASSWORD")
        return TypeStep{Kind::Password, {}, 0};
    if (key == "TAB")
        return TypeStep{Kind::Tab, {}, 0};
    if (key == "ENTER")
        return TypeStep{Kind::Enter, {}, 0};
    constexpr std::string_view kDelay = "DELAY=";
    if (key.starts_with(kDelay))
        if (const auto ms = delayOf(name.substr(kDelay.size())))
            return TypeStep{Kind::Delay, {}, *ms};
    return std::nullopt;
}

// Joins neighbouring text into one step, so "a{{}b" becomes the single text "a{b".
void appendText(std::vector<TypeStep>& steps, std::string_view text) {
    if (steps.empty() || steps.back().kind != TypeStep::Kind::Text)
        steps.push_back({TypeStep::Kind::Text, {}, 0});
    steps.back().text += text;
}

} // namespace

std::variant<std::vector<TypeStep>, SequenceError> parseSequence(std::string_view sequence) {
    std::vector<TypeStep> steps;
    std::size_t at = 0;
    while (at < sequence.size()) {
        const std::size_t brace = sequence.find('{', at);
        if (brace != at) {
            const std::size_t end = brace == std::string_view::npos ? sequence.size() : brace;
            appendText(steps, sequence.substr(at, end - at));
            at = end;
            continue;
        }
        const std::string_view rest = sequence.substr(at);
        // Tested before the search for a closing brace, which would end "{}}" at its second
        // character and refuse it as an empty name.
        if (rest.starts_with("{{}") || rest.starts_with("{}}")) {
            appendText(steps, rest.substr(1, 1));
            at += 3;
            continue;
        }
        const std::size_t close = rest.find('}');
        const std::size_t nextOpen = rest.find('{', 1);
        // A brace opened before this one closes is an error too: "{TAB {ENTER}" reports "{TAB ".
        if (close == std::string_view::npos || nextOpen < close)
            return SequenceError{std::string(rest.substr(0, std::min(nextOpen, rest.size())))};
        const auto step = placeholder(rest.substr(1, close - 1));
        if (!step)
            return SequenceError{std::string(rest.substr(0, close + 1))};
        steps.push_back(*step);
        at += close + 1;
    }
    return steps;
}

} // namespace tessarind::autotype
