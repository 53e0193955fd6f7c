#pragma once

#include "platform/IniFile.h"
#include "records/ProfileAccess.h"
#include "store/Store.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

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
};

} // namespace tessarind::records
