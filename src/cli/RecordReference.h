#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessarind::records {
struct CategoryDescription;
struct CategoryRecords;
} // namespace tessarind::records

namespace tessarind::cli {

// A record as the command line names it: `web/NAME`, or `web/3` for its number. It splits at
// the first '/', so a name may hold '/'. A name of digits only is a number; a leading '='
// makes the rest a name whatever it is (`web/=3` is the record called "3").
struct RecordReference {
    const records::CategoryDescription* category = nullptr;
    std::string name;          // when not a number
    std::optional<int> number; // from 1
    std::string text;          // as given, for messages
};

struct ParsedReference {
    std::optional<RecordReference> reference;
    std::string error; // a usage error
};
ParsedReference parseRecordReference(std::string_view text);

// Which record of `records` (from 1) the reference names: its number, or else the one record
// whose name is exactly the name, or else the one whose name matches it without regard to
// case and accents. Otherwise the message that says why none is chosen.
struct FoundRecord {
    int number = 0; // 0 when none was found
    std::string error;
};
FoundRecord findRecord(const RecordReference& reference, const records::CategoryRecords& records);

// `web/3`: how a record is shown in a list.
std::string referenceOf(const records::CategoryDescription& category, int number);

} // namespace tessarind::cli
