/*
 * Joins parsing, reading and finding for the commands, and tells the reason itself when one of
 * them fails, so a caller only has to return the exit code.
 */
#include "cli/RecordLookup.h"

#include "cli/Messages.h"
#include "records/RecordCount.h"

namespace tessarind::cli {

std::optional<records::CategoryRecords>
readCategoryOrTell(const records::ProfileAccess& profile,
                   const records::CategoryDescription& category) {
    std::optional<records::CategoryRecords> records = records::readCategory(profile, category);
    if (!records)
        tell(kMalformedStore);
    return records;
}

std::optional<RecordReference> referenceOrTell(std::string_view text) {
    ParsedReference parsed = parseRecordReference(text);
    if (!parsed.reference)
        usageError(parsed.error);
    // A member is not moved implicitly on return, so without std::move the reference would be
    // copied.
    return std::move(parsed.reference);
}

Lookup lookUpRecord(const records::ProfileAccess& profile, const RecordReference& reference) {
    std::optional<records::CategoryRecords> records =
        readCategoryOrTell(profile, *reference.category);
    if (!records)
        return {std::nullopt, kFailed};
    const FoundRecord found = findRecord(reference, *records);
    // Numbers start at 1, which leaves 0 free to mean that no single record was found.
    if (found.number == 0) {
        tell(found.error);
        return {std::nullopt, kFailed};
    }
    return {LookedUp{reference, std::move(*records), found.number}, kDone};
}

std::optional<int> parseCount(std::string_view text) {
    return records::parseRecordCount(text);
}

} // namespace tessarind::cli
