#pragma once

#include "platform/IniFile.h"
#include "records/AppendedRecords.h"
#include "records/MergeReport.h"
#include "records/ProfileAccess.h"
#include "records/StoreMerge.h"
#include "store/Store.h"
#include "store/StoreVersion.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessarind::records {

struct CategoryDescription;

// An open store: the file set, the working copy's profile access and the one way a change
// is saved. The main window holds one for the program's run; tests open one in a temporary
// program folder.
//
// The session keeps the working copy's bytes as this process last read or wrote them: they
// are the reference. A working copy changed behind the program's back that still holds the
// user's section with the same name and password was edited on purpose by another program
// of the user: it becomes the reference, and reaches the store with the next commit (at the
// latest when the store locks or closes). One that was removed, emptied, replaced by
// something that is not a plain file or lost that user is written again whole from the
// reference before any fill or change (and before the store closes), so that no commit ever
// holds less than the session knows. An edit whose record count is no count is left for
// the reads to report as a malformed store; it is never saved to or committed.
class Session {
public:
    // Waits for the running commit while the program stays responsive; `ended` tells whether
    // the encryptor has finished. Returns false when the user gave the change up.
    using CommitWait = std::function<bool(const std::function<bool()>& ended)>;

    explicit Session(const std::filesystem::path& programFolder);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes the folder and deciphers the store into the working copy.
    store::OpenOutcome open();
    // An open begun ahead comes back before its working copy is written, so that the login
    // can show meanwhile: this waits for the write. Opened, or why the start failed (the
    // session is then not open). save(), lock() and close() call it first.
    store::OpenOutcome finishOpen();
    // Waits for the last commit (at most `patience`: a stalled encryptor is stopped) and
    // returns the folder to rest: false when the store lacks the last change.
    bool close(std::chrono::milliseconds patience);
    bool close() { return close(store_.closePatience()); }
    // How long the end, and a save putting back a failed change, wait for a stalled
    // encryptor at most (tests shorten it).
    void setClosePatience(std::chrono::milliseconds patience) { store_.setClosePatience(patience); }
    std::chrono::milliseconds closePatience() const { return store_.closePatience(); }
    // What that close could not put right (a working copy that stays on disk, say).
    const store::Store::CloseFaults& closeFaults() const { return store_.closeFaults(); }
    // The open found a working copy that an earlier run had left behind.
    bool foundWorkingCopyLeftBehind() const { return store_.foundWorkingCopyLeftBehind(); }
    const store::StoreFiles& files() const { return store_.files(); }

    // Puts the records away while the program keeps running: waits for the last commit, makes
    // sure the store holds everything this session knows (committing again when it vanished),
    // deletes the working copy and lets go of its parsed text; the folder stays held. Each
    // commit is waited for as save() waits (isSaving() meanwhile). False when the store could
    // not be brought to hold it all, or the user gave a commit up: nothing is put away then.
    bool lock();
    // After lock(): deciphers the store afresh, as a fresh open does. False when it could not
    // be read; the session then stays locked.
    bool unlock();
    bool isLocked() const { return store_.isLocked(); }

    const std::filesystem::path& workingCopyPath() const { return store_.workingCopyPath(); }
    const ProfileAccess& profile() const { return profile_; }
    // After OpenOutcome::UnsafeFile: the file of the set that is not a plain file.
    const std::filesystem::path& unsafeFile() const { return store_.unsafeFile(); }
    // After OpenOutcome::UntrustedFile: what another user could change, and the mend.
    const platform::UntrustedFile& untrustedFile() const { return store_.untrustedFile(); }

    // Writes the keys as one file write, commits and waits for the encryptor. True when the
    // store now holds them. When they did not reach the store, the working copy gets its
    // previous bytes back, so that it again equals the store and nothing the user was told
    // was not saved can be committed later.
    bool save(const platform::IniWrites& writes);
    // The same for many new keys in blocks of lines.
    bool save(const platform::IniAppend& batch);
    // The same for an import's batch whose blocks add exactly the records `appended` (as
    // appendedRecords() reads them): their fingerprints are taken as given.
    bool save(const platform::IniAppend& batch, std::span<const AppendedRecord> appended);

    // How save() waits for the encryptor; without one it simply blocks until it ends.
    void setCommitWait(CommitWait wait) { commitWait_ = std::move(wait); }
    // Called when the working copy was found removed or changed behind the program's back
    // and written again from the reference.
    void setWorkingCopyRestoredNotice(std::function<void()> notice) {
        workingCopyRestored_ = std::move(notice);
    }
    // Called instead when it could not be written again; `occupied` when that is because
    // something that is not a plain file (a folder, say) is in its place. Not again while
    // the working copy stays unwritable.
    void setWorkingCopyNotWrittenNotice(std::function<void(bool occupied)> notice) {
        workingCopyNotWritten_ = std::move(notice);
    }
    // True while save() or lock() waits for its commit.
    bool isSaving() const { return saving_; }
    // Goes up each time another program's edit of the working copy becomes the session's
    // copy: a view filled at another number shows records that may since have moved, so a
    // command must not act on its row numbers.
    std::uint64_t recordsVersion() const { return recordsVersion_; }

    // Deciphers `other` (a store file: the store replaced under us, or a copy a sync tool left
    // beside it), merges it into the session's records by the merge rules (StoreMerge.h) and
    // commits when that changed anything. A file that does not read as a store is looked at
    // again for a moment first (a sync tool may still be writing it). One in the store's place
    // that is no store of this user is kept aside (MergeReport::keptAs) and the session's
    // records are committed again; a copy beside the store is left as it is.
    MergeReport mergeFrom(const std::filesystem::path& other);
    // Compares the store with the one the session last committed or took as known and, when
    // something else was put in its place or written into it, merges it (as mergeFrom()).
    // save(), lock(), unlock() and close() do this first; a folder watch calls it when the
    // store was replaced. NothingNew when the store is as known.
    MergeReport mergeChangedStore();
    // Told of every merge those make on their own that the user should hear of (records came
    // in, a file was kept aside, a merge could not be saved).
    void setMergeNotice(std::function<void(const MergeReport&)> notice) {
        mergeNotice_ = std::move(notice);
    }

    // How long mergeFrom() keeps looking at a file that does not read as a store, and how it
    // waits between looks (without one it sleeps).
    using Pause = std::function<void(std::chrono::milliseconds)>;
    void setUnreadablePatience(std::chrono::milliseconds patience) {
        unreadablePatience_ = patience;
    }
    void setPause(Pause pause) { pause_ = std::move(pause); }

    // Brings the working copy and the reference together before a fill or a change: takes a
    // deliberate edit as the reference, or puts the reference back on disk (with a notice).
    // False when the working copy was not there as expected (whether or not the rewrite took)
    // or holds a count that is no count.
    bool checkWorkingCopy();
    // The category's record count as the working copy holds it: recordCount() reads it as it
    // is (right after a check), checkedRecordCount() checks the working copy first. Nothing
    // for a count that is no count.
    std::optional<int> recordCount(const CategoryDescription& category) const;
    std::optional<int> checkedRecordCount(const CategoryDescription& category);

private:
    enum class CommitResult { Completed, Failed, GivenUp };
    // What checking the working copy against the reference found and did.
    // Unsound: the same user's edit, but with a record count that is no count.
    enum class Settled { AsKnown, Adopted, Unsound, WrittenAgain, NotWritten };
    CommitResult waitForCommit();
    bool workingCopyMatchesReference() const;
    Settled settleWorkingCopy();
    // settleWorkingCopy() with the notices.
    Settled checkAndTell();
    // Whether every category's record count in the working copy reads as a count.
    bool holdsRecordCounts() const;
    // Writes a batch, commits and waits: save() without the look at the store.
    bool commitBatch(const platform::IniWrites& writes);
    // commitBatch() with `write` putting the change in the working copy; `saved` are its keys,
    // for the records the session has held.
    // `whileCommitting` runs while the encryptor enciphers the change.
    bool commitWith(const std::function<bool(platform::IniFile::Placement)>& write,
                    std::span<const platform::IniEntry> saved,
                    const std::function<void()>& whileCommitting = {});
    // Whether the store is the one the session last committed or took as known.
    bool storeIsAsKnown();
    // Whether something other than that store, or a change this session was told failed,
    // is in the store's place.
    bool holdsAnotherVersion();
    // Remembers the store as the session's own when it holds `committed` (at open and
    // unlock, which read it).
    void rememberStore(std::shared_ptr<const std::string> committed);
    // The same after a completed commit of `committed`: the file is the session's own only
    // where it is the one the encryptor wrote.
    void rememberCommit(std::shared_ptr<const std::string> committed);
    // mergeFrom() with `first` written before the merge's own writes, in one commit: a save
    // that found the store changed.
    MergeReport mergeInto(const std::filesystem::path& other, const platform::IniWrites& first,
                          bool& firstSaved);
    void tell(const MergeReport& report) const;
    // Whether the store differs from what it held at the lock (removed, replaced, changed).
    bool storeChangedSinceLock() const;
    // Enciphers the working copy into the store again and waits for it.
    bool commitAgain();
    // What the session knows of its records' past, built on first use.
    MergeHistory& history();
    // The records a completed save wrote become records the session has held.
    void noteSaved(std::span<const platform::IniEntry> entries);
    // The fingerprints of the whole records that the blocks of a batch just written append,
    // as noteSaved() would note them; nothing for blocks of anything else.
    // `appended`, where given, are the records the blocks add.
    std::optional<std::vector<store::ContentHash>>
    appendedRecordsHeld(const platform::IniAppend& written,
                        std::optional<std::span<const AppendedRecord>> appended) const;
    bool saveAppending(const platform::IniAppend& batch,
                       std::optional<std::span<const AppendedRecord>> appended);
    // noteSaved() for the blocks of a completed save: `held`, or the blocks key by key.
    void noteAppended(std::span<const platform::IniLines> blocks,
                      const std::optional<std::vector<store::ContentHash>>& held);
    // Notes one record as held by this session.
    void noteHeld(const store::ContentHash& record);
    // The working copy read as a store.
    StoreContent currentContent() const;
    enum class OtherVersion { Store, NoStore, Missing };
    OtherVersion readOtherVersion(const std::filesystem::path& other, StoreContent& content,
                                  store::StoreIdentity& identity,
                                  std::shared_ptr<const std::string>& text);

    store::Store store_;
    ProfileAccess profile_;
    // The working copy as this process last read or wrote it; none while not open.
    // Shared with the parsed working copy while the two are the same: no copy of the text.
    std::shared_ptr<const std::string> reference_;
    CommitWait commitWait_;
    std::function<void()> workingCopyRestored_;
    std::function<void(bool occupied)> workingCopyNotWritten_;
    bool saving_ = false;
    std::uint64_t recordsVersion_ = 0;
    // The last check could not write the working copy, and said so.
    bool toldNotWritten_ = false;
    // The reference is an edit another program made that no commit has taken yet.
    bool adoptedUncommitted_ = false;
    // A failed save could not put the working copy's previous bytes back: until it is
    // written again from the reference it is never taken as an edit, written into or
    // committed.
    bool holdsUnsavedChange_ = false;
    // A failed save is merging the version it found in the store's place.
    bool mergingAfterFailedSave_ = false;

    // The working copy as the open read it, until history() is built from it, and the
    // records saves wrote meanwhile.
    std::shared_ptr<const std::string> startText_;
    std::vector<store::ContentHash> heldSinceStart_;
    std::optional<MergeHistory> history_;
    // The store was taken as known although it differs from the session's records or
    // settings (an old copy put back, a deletion made on either side): the next lock or
    // close commits the session's records again, once.
    bool storeLacksSession_ = false;
    std::chrono::milliseconds unreadablePatience_{3000};
    Pause pause_;
    std::function<void(const MergeReport&)> mergeNotice_;
    // The store as the session last committed it or took it as known: the file's identity
    // and its deciphered text (shared with the reference while they are the same). While
    // locked the session holds no plain text: it keeps the store's enciphered bytes instead.
    platform::FileIdentity knownStoreFile_;
    std::shared_ptr<const std::string> knownStoreText_;
    std::string lockedStoreBytes_;
    // Fingerprints of the texts of saves that the user was told failed although their commit
    // ran: a store found holding one is this session's own, not another version.
    std::vector<store::ContentHash> unsavedTexts_;
};

} // namespace tessarind::records
