#pragma once

#include "records/RecordEdits.h"
#include "records/StoreContent.h"
#include "store/ContentHash.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tessarind::records {

// What a session knows beyond the records it holds now, for merging another version of its
// store (one a sync tool or a restored backup put in its place, or a sync conflict copy).
class MergeHistory {
public:
    MergeHistory() = default;
    // The history of a session that has just read `atStart` from its store.
    explicit MergeHistory(const StoreContent& atStart);

    // The session now holds the record of this fingerprint (a save wrote it).
    void noteHeld(const store::ContentHash& record) { held_.insert(record); }
    // A merge of `other` took something in and left the session holding `merged`: what came
    // in is held, and what the other side holds is known there. Only a version that brought
    // something new proves it was written elsewhere: one that brings nothing may be this
    // session's own commit put back (a sync tool's conflict copy of it), which tells nothing
    // of what the other side knows, so it is never noted.
    void noteMerged(const StoreContent& other, const StoreContent& merged);

    // Whether the session has held this record at any time: it is old news.
    bool wasHeld(const store::ContentHash& record) const { return held_.contains(record); }
    // Whether a record here is as both sides last knew it: as it was at start-up, or as a
    // version from elsewhere held it. A record added or changed here is not.
    bool isShared(const store::ContentHash& record) const { return shared_.contains(record); }
    // The fingerprint of the value a setting had at start-up, or of the last one both sides
    // agreed on since.
    std::optional<store::ContentHash> agreedSetting(std::string_view section,
                                                    std::string_view key) const;
    // Whether `name` is the user name the session started with.
    bool startedAs(std::string_view name) const {
        return hasUserAtStart_ && store::hashBytes(name) == userNameAtStart_;
    }

private:
    std::unordered_set<store::ContentHash, store::ContentHashOf> held_;
    std::unordered_set<store::ContentHash, store::ContentHashOf> shared_;
    // Only fingerprints: the history stays while the records are locked away, and it holds
    // no secret then (the login password is a setting).
    struct AgreedSetting {
        std::string section;
        std::string key;
        store::ContentHash value;
    };
    std::vector<AgreedSetting> agreed_;
    store::ContentHash userNameAtStart_;
    bool hasUserAtStart_ = false;
};

// Whether `other` is a store of the session's user: its user name is the one the session
// started with or the one it has now (a name changed on either side still matches).
bool isSameUser(const StoreContent& ours, const StoreContent& other, const MergeHistory& history);

// What merging another version into the session's records does.
struct MergePlan {
    // The key writes that bring the working copy to the merged records, as one batch: changed
    // records in their place, new ones after each category's last, then the counts and the
    // settings. Empty when the other version holds nothing new.
    KeyWrites writes;
    int recordsIn = 0;       // records added
    int recordsReplaced = 0; // records here replaced by their edit made elsewhere
    bool profileChanged = false;
    bool passwordCameIn = false;
    bool optionsChanged = false;
    // The other version lacks a record the session holds (deleted there, or an old copy put
    // back), or a setting the session changed where the other side still has the value both
    // last agreed on: a store left as it is would lose it, so it should get the session's
    // records again. A record deleted here that it still holds, or a setting changed on both
    // sides, is no such loss: the rules keep each side's own, and writing ours back would
    // only make two running copies write back and forth.
    bool otherLacksRecords = false;
    bool otherLacksSettings = false;

    bool changesAnything() const { return !writes.empty(); }
};

// The merge rules. A record of the other version that the session has held is old news. A
// new one takes the place of the one record here of the same name that the other version
// lacks, when that record is shared (unchanged here) and no other new record claims it;
// otherwise it is added at the end of its category. Nothing is ever deleted. A setting takes
// the other version's value where the session's still is the agreed one.
MergePlan planMerge(const StoreContent& ours, const StoreContent& other,
                    const MergeHistory& history);

} // namespace tessarind::records
