/*
 * Converts the options between their struct and the text values of one section. Reading checks
 * each key by itself, so a malformed value falls back alone and leaves the others as stored.
 * Writing only builds the entries and leaves the saving to the caller.
 */
#include "records/Options.h"

#include "records/ProfileAccess.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace tessarind::records {

namespace {

constexpr std::string_view kSection = "Options";
constexpr std::string_view kClipboardSeconds = "ClipboardSeconds";
constexpr std::string_view kIdleLockMinutes = "IdleLockMinutes";
constexpr std::string_view kLockWithSession = "LockWithSession";
constexpr std::string_view kAutoTypeShortcut = "AutoTypeShortcut";
constexpr std::string_view kAutoTypeSequence = "AutoTypeSequence";

// Decimal digits only, from 0 to `most`; anything else is nothing.
std::optional<int> parseBounded(std::string_view text, int most) {
    // Ten or more characters are refused even when they are leading zeros: "000000010" is 10,
    // "0000000010" is nothing.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check is what refuses
    // "10s".
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 || value > most)
        return std::nullopt;
    return value;
}

int readBounded(const ProfileAccess& profile, std::string_view key, int most, int fallback) {
    // A missing key reads as an empty string, which parseBounded() refuses, so absent and
    // malformed values reach the fallback the same way.
    return parseBounded(profile.ReadProfileValue(kSection, key, ""), most).value_or(fallback);
}

} // namespace

Options readOptions(const ProfileAccess& profile) {
    const Options defaults;
    const auto batch = profile.readBatch();
    Options options;
    options.clipboardSeconds =
        readBounded(profile, kClipboardSeconds, kMaxClipboardSeconds, defaults.clipboardSeconds);
    options.idleLockMinutes =
        readBounded(profile, kIdleLockMinutes, kMaxIdleLockMinutes, defaults.idleLockMinutes);
    // With 1 as the upper bound, a stored "2" is malformed and gives the default, not true.
    options.lockWithSession =
        readBounded(profile, kLockWithSession, 1, defaults.lockWithSession ? 1 : 0) == 1;
    options.autoTypeShortcut = profile.ReadProfileValue(kSection, kAutoTypeShortcut, "");
    // Reading cuts at 255 characters but size() counts bytes, so 200 two-byte characters, 400
    // bytes, are still too long here.
    if (options.autoTypeShortcut.size() > kMaxAutoTypeText)
        options.autoTypeShortcut.clear();
    const std::string sequence = profile.ReadProfileValue(kSection, kAutoTypeSequence, "");
    if (!sequence.empty() && sequence.size() <= kMaxAutoTypeText &&
        std::holds_alternative<std::vector<autotype::TypeStep>>(autotype::parseSequence(sequence)))
        options.autoTypeSequence = sequence;
    return options;
}

// The values are written as given, without the checks of readOptions(), so they must already pass
// those to read back the same.
KeyWrites writeOptions(const Options& options) {
    return {
        {std::string(kSection), std::string(kClipboardSeconds),
         std::to_string(options.clipboardSeconds)},
        {std::string(kSection), std::string(kIdleLockMinutes),
         std::to_string(options.idleLockMinutes)},
        {std::string(kSection), std::string(kLockWithSession),
         options.lockWithSession ? std::string("1") : std::string("0")},
        {std::string(kSection), std::string(kAutoTypeShortcut), options.autoTypeShortcut},
        {std::string(kSection), std::string(kAutoTypeSequence), options.autoTypeSequence},
    };
}

} // namespace tessarind::records
