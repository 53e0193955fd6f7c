#include "records/Session.h"

#include "platform/FileOps.h"
#include "records/Categories.h"
#include "records/RecordCount.h"
#include "records/UserSection.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tessarind::records {

namespace {

// A commit that ends within this time is simply waited for (the window does not get to
// paint meanwhile, which nobody notices); only a slower one goes to the commit wait.
constexpr std::chrono::milliseconds kPromptCommit{200};

} // namespace

Session::Session(const std::filesystem::path& programFolder)
    : store_(programFolder), profile_(store_.workingCopyPath()) {}

store::OpenOutcome Session::open() {
    const store::OpenOutcome outcome = store_.open();
    // The text the open has just written (or is writing), already parsed: nothing reads it
    // back.
    if (auto workingCopy = store_.takeWorkingCopy()) {
        if (store_.workingCopyBeingWritten())
            profile_.adoptWorkingCopyBeingWritten(std::move(workingCopy->document));
        else
            profile_.adoptWorkingCopy(std::move(*workingCopy));
    }
    if (outcome == store::OpenOutcome::Opened)
        reference_ = profile_.sharedContents();
    return outcome;
}

store::OpenOutcome Session::finishOpen() {
    const bool pending = store_.workingCopyBeingWritten();
    const store::OpenOutcome outcome = store_.finishOpen();
    if (!pending)
        return outcome;
    if (outcome == store::OpenOutcome::Opened) {
        profile_.workingCopyWritten(store_.workingCopyIdentity());
    } else {
        profile_.forgetContents();
        reference_.reset();
    }
    return outcome;
}

bool Session::close(std::chrono::milliseconds patience) {
    finishOpen();
    // The working copy is what close() commits when the store has vanished: it is settled
    // as before a save, and an edit the store must never hold (a count that is no count)
    // gives way to the session's copy too. It is deleted right after, so nobody needs to hear
    // that it was put back.
    if (reference_ && settleWorkingCopy() == Settled::Unsound)
        profile_.restoreContents(*reference_);
    // Another program's edit that the session took on goes into the store before the
    // working copy goes; should that commit fail, the store's close runs it once more.
    if (reference_ && adoptedUncommitted_)
        store_.commit();
    adoptedUncommitted_ = false;
    reference_.reset();
    return store_.close(patience);
}

bool Session::lock() {
    finishOpen();
    if (!reference_ || saving_)
        return false;
    // What the store must hold is what this session knows, as at close().
    if (settleWorkingCopy() == Settled::Unsound)
        profile_.restoreContents(*reference_);
    // The store must hold the working copy before it goes: a running commit is waited for, a
    // failed one (a save given up, say) runs again, and so does one for another program's
    // edit that no commit has taken yet or for a store that vanished. Each wait is the
    // commit wait a save has, so that a stalled encryptor can be given up; the lock then
    // fails and the records stay as they are.
    CommitResult result = waitForCommit();
    if (result == CommitResult::Failed ||
        (result == CommitResult::Completed && adoptedUncommitted_))
        result = store_.commit() ? waitForCommit() : CommitResult::Failed;
    if (result == CommitResult::Completed && store_.storeVanished())
        result = store_.commit() ? waitForCommit() : CommitResult::Failed;
    // Nothing is left for the store's own lock to wait for.
    if (result != CommitResult::Completed || !store_.lock())
        return false;
    adoptedUncommitted_ = false;
    reference_.reset();
    profile_.forgetContents();
    return true;
}

bool Session::unlock() {
    if (store_.unlock() != store::OpenOutcome::Opened)
        return false;
    if (auto workingCopy = store_.takeWorkingCopy())
        profile_.adoptWorkingCopy(std::move(*workingCopy));
    reference_ = profile_.sharedContents();
    return reference_ != nullptr;
}

bool Session::workingCopyMatchesReference() const {
    if (platform::kindOf(store_.workingCopyPath()) != platform::FileKind::Regular)
        return false;
    const std::shared_ptr<const std::string> now = profile_.sharedContents();
    // The same text as last read or written, unless the file changed meanwhile.
    return now && (now == reference_ || *now == *reference_);
}

Session::Settled Session::settleWorkingCopy() {
    if (workingCopyMatchesReference())
        return Settled::AsKnown;
    if (platform::kindOf(store_.workingCopyPath()) == platform::FileKind::Regular) {
        std::shared_ptr<const std::string> now = profile_.sharedContents();
        if (now && holdsSameUser(now, reference_)) {
            // A count that is no count is reported by whoever reads it, as for any store;
            // such a text is never committed.
            if (!holdsRecordCounts())
                return Settled::Unsound;
            reference_ = std::move(now);
            adoptedUncommitted_ = true;
            ++recordsVersion_;
            return Settled::Adopted;
        }
    }
    if (!profile_.restoreContents(*reference_))
        return Settled::NotWritten;
    if (std::shared_ptr<const std::string> written = profile_.sharedContents())
        reference_ = std::move(written);
    return Settled::WrittenAgain;
}

bool Session::holdsRecordCounts() const {
    // An edit with a count that is no count would be committed as a store that no start can
    // open: it is no set of records to take on.
    const auto batch = profile_.readBatch();
    const auto all = categories();
    return std::all_of(all.begin(), all.end(), [this](const CategoryDescription& category) {
        return readRecordCount(profile_, category).has_value();
    });
}

bool Session::checkWorkingCopy() {
    const Settled settled = checkAndTell();
    return settled == Settled::AsKnown || settled == Settled::Adopted;
}

std::optional<int> Session::recordCount(const CategoryDescription& category) const {
    return readRecordCount(profile_, category);
}

std::optional<int> Session::checkedRecordCount(const CategoryDescription& category) {
    checkWorkingCopy();
    return recordCount(category);
}

Session::Settled Session::checkAndTell() {
    // A working copy still being written from the reference is the reference: no other
    // program has seen it yet.
    if (!reference_ || store_.workingCopyBeingWritten())
        return Settled::AsKnown;
    const Settled settled = settleWorkingCopy();
    if (settled == Settled::WrittenAgain && workingCopyRestored_)
        workingCopyRestored_();
    // One command checks more than once (a change reads the record's bytes, then saves), and
    // every fill checks: the user hears once that the working copy cannot be written, until
    // a check finds it in order again.
    if (settled == Settled::NotWritten && !toldNotWritten_ && workingCopyNotWritten_)
        workingCopyNotWritten_(platform::kindOf(store_.workingCopyPath()) ==
                               platform::FileKind::Other);
    toldNotWritten_ = settled == Settled::NotWritten;
    return settled;
}

Session::CommitResult Session::waitForCommit() {
    if (!commitWait_ || store_.commitEndsWithin(kPromptCommit))
        return store_.waitForCommit() ? CommitResult::Completed : CommitResult::Failed;
    saving_ = true;
    const bool waitedOn = commitWait_([this] { return store_.commitEnded(); });
    saving_ = false;
    if (waitedOn)
        return store_.waitForCommit() ? CommitResult::Completed : CommitResult::Failed;
    return store_.cancelCommit() ? CommitResult::Completed : CommitResult::GivenUp;
}

bool Session::save(const platform::IniWrites& writes) {
    if (finishOpen() != store::OpenOutcome::Opened || !reference_)
        return false;
    // Nothing is written into, or committed from, a text that no start could open.
    if (checkAndTell() == Settled::Unsound)
        return false;
    const std::shared_ptr<const std::string> before = reference_;
    // Back to what the store holds; true when the working copy is that again.
    auto restore = [this, &before] {
        const bool restored = profile_.restoreContents(*before);
        reference_ = restored ? profile_.sharedContents() : before;
        return restored;
    };
    // The folder's lock keeps every encryptor but ours away from the working copy: once our
    // last one has ended, nobody reads it while the changed bytes are written into it.
    const auto placement = store_.commitEnded() ? platform::IniFile::Placement::InPlaceAllowed
                                                : platform::IniFile::Placement::NewFile;
    if (!profile_.WriteProfileValues(writes, placement)) {
        restore();
        return false;
    }
    // Without the new bytes a later check could not tell our own write from somebody
    // else's: undo the change rather than guess.
    std::shared_ptr<const std::string> written = profile_.sharedContents();
    CommitResult result = CommitResult::Failed;
    bool encryptorRan = false;
    if (written) {
        reference_ = std::move(written);
        encryptorRan = store_.commit();
        // The reads after the change find the new text parsed: that runs while the encryptor
        // enciphers it.
        profile_.parsePendingWrite();
        if (encryptorRan)
            result = waitForCommit();
        if (result == CommitResult::Completed) {
            // The commit took the whole working copy, another program's edit included.
            adoptedUncommitted_ = false;
            return true;
        }
    }
    // Should even the restore fail, the working copy is still never committed at close: the
    // user was told this change was not saved.
    const bool restored = restore();
    if (!encryptorRan) {
        // The store was never touched: it holds the restored working copy already.
        store_.abandonFailedCommit();
    } else if (restored && result == CommitResult::Failed) {
        // A run that failed late (its last flush, say) may have replaced the store all the
        // same: the restored working copy goes back in now. Should that fail too, or stall on
        // the same hung disk (it is stopped then), close() runs it once more.
        if (store_.commit() && !store_.commitEndsWithin(store_.closePatience()))
            store_.cancelCommit();
    } else if (!restored) {
        store_.abandonFailedCommit();
    }
    // A run given up was stopped and may have replaced the store just before: the next
    // commit, or close(), enciphers the restored working copy again.
    return false;
}

} // namespace tessarind::records
