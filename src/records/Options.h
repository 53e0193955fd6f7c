#pragma once

#include "autotype/AutoTypeSequence.h"
#include "records/RecordEdits.h"

#include <string>

namespace tessarind::records {

class ProfileAccess;

// The user's options, kept in the store's own `[Options]` section so that they travel with
// the program folder. An absent or malformed key means its default.
struct Options {
    // Seconds a copied secret stays on the clipboard; 0 never clears it.
    int clipboardSeconds = 10;
    // Minutes without input before the program locks itself; 0 never does.
    int idleLockMinutes = 0;
    // Lock when the desktop session locks.
    bool lockWithSession = true;
    // The global shortcut of auto-type, in the toolkit's portable text ("Ctrl+Alt+A"); empty
    // is off.
    std::string autoTypeShortcut = {};
    // What auto-type types; a sequence that does not parse means the default.
    std::string autoTypeSequence = std::string(autotype::kDefaultSequence);

    bool operator==(const Options&) const = default;
};

// The largest values the options dialog offers; a larger stored value is malformed.
inline constexpr int kMaxClipboardSeconds = 3600;
inline constexpr int kMaxIdleLockMinutes = 1440;
// The longest shortcut and sequence kept: what a stored value holds.
inline constexpr std::size_t kMaxAutoTypeText = 255;

Options readOptions(const ProfileAccess& profile);

// The key writes that store `options`, saved as one batch like a record change.
KeyWrites writeOptions(const Options& options);

} // namespace tessarind::records
