#pragma once

#include "cli/Output.h"
#include "cli/RecordReference.h"
#include "records/CategoryRecords.h"

#include <optional>
#include <string_view>

namespace tessarind::records {
class ProfileAccess;
}

namespace tessarind::cli {

// A category's records, or nothing when its record count is malformed (said so).
std::optional<records::CategoryRecords>
readCategoryOrTell(const records::ProfileAccess& profile,
                   const records::CategoryDescription& category);

// The record a command names, found in `records`; said why when there is none.
struct LookedUp {
    RecordReference reference;
    records::CategoryRecords records;
    int number = 0;
};
struct Lookup {
    std::optional<LookedUp> found;
    ExitCode failure = kFailed;
};
Lookup lookUpRecord(const records::ProfileAccess& profile, const RecordReference& reference);
// The reference a command was given, or the usage error (told) when it names none.
std::optional<RecordReference> referenceOrTell(std::string_view text);

// The number a password's length or a wait is given as; nothing for anything but digits.
std::optional<int> parseCount(std::string_view text);

} // namespace tessarind::cli
