#pragma once

#include <filesystem>
#include <string>

namespace tessarind::records {

// What merging another version of the store into the session did.
struct MergeReport {
    enum class Kind {
        Merged,            // records or settings came in, and the store holds them
        NothingNew,        // the other version holds nothing the session lacks
        NotThisUsersStore, // a store of another user: not merged
        Unreadable,        // no store at all (empty, cut, garbage, a link, a folder)
        NotSaved,          // the merge could not be committed (or the session holds no records)
    } kind = Kind::NothingNew;
    int recordsIn = 0;       // records added
    int recordsReplaced = 0; // records here replaced by their edit made elsewhere
    bool profileChanged = false;
    bool passwordCameIn = false;
    bool optionsChanged = false;
    // With NotSaved: records of another copy of the store were to be saved. Otherwise only
    // the session's own could not be written back (the store vanished, say).
    bool otherCopysRecords = false;
    // Where a file found in the store's place that is not this user's store was kept (empty
    // when it was not moved: a copy beside the store is left alone).
    std::filesystem::path keptAs;
};

// The one-line message that tells the user what a merge of `other` did: "2 records came in
// from another copy of the store." Empty when there is nothing to tell.
std::string mergeMessage(const MergeReport& report, const std::filesystem::path& other);

} // namespace tessarind::records
