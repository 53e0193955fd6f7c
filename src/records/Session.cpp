#include "records/Session.h"

#include "platform/FileOps.h"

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
    // The text the open has just written, already parsed: nothing reads it back.
    if (auto workingCopy = store_.takeWorkingCopy())
        profile_.adoptWorkingCopy(std::move(*workingCopy));
    if (outcome == store::OpenOutcome::Opened)
        reference_ = profile_.sharedContents();
    return outcome;
}

bool Session::close(std::chrono::milliseconds patience) {
    // The working copy is what close() commits when the store has vanished; it is deleted
    // right after, so nobody needs to hear that it was put back.
    if (reference_ && !workingCopyMatchesReference())
        profile_.restoreContents(*reference_);
    reference_.reset();
    return store_.close(patience);
}

bool Session::lock() {
    if (!reference_ || saving_)
        return false;
    // What the store must hold is what this session knows, as at close().
    if (!workingCopyMatchesReference())
        profile_.restoreContents(*reference_);
    // The store must hold the working copy before it goes: a running commit is waited for, a
    // failed one (a save given up, say) runs again, and so does one for a store that
    // vanished. Each wait is the commit wait a save has, so that a stalled encryptor can be
    // given up; the lock then fails and the records stay as they are.
    CommitResult result = waitForCommit();
    if (result == CommitResult::Failed && store_.commit())
        result = waitForCommit();
    if (result == CommitResult::Completed && store_.storeVanished())
        result = store_.commit() ? waitForCommit() : CommitResult::Failed;
    // Nothing is left for the store's own lock to wait for.
    if (result != CommitResult::Completed || !store_.lock())
        return false;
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

bool Session::checkWorkingCopy() {
    if (!reference_ || workingCopyMatchesReference())
        return true;
    if (profile_.restoreContents(*reference_))
        reference_ = profile_.sharedContents();
    if (workingCopyRestored_)
        workingCopyRestored_();
    return false;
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

bool Session::save(std::span<const platform::IniEntry> entries) {
    if (!reference_)
        return false;
    checkWorkingCopy();
    const std::shared_ptr<const std::string> before = reference_;
    // Back to what the store holds; true when the working copy is that again.
    auto restore = [this, &before] {
        const bool restored = profile_.restoreContents(*before);
        reference_ = restored ? profile_.sharedContents() : before;
        return restored;
    };
    if (!profile_.WriteProfileValues(entries)) {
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
        if (result == CommitResult::Completed)
            return true;
    }
    // Should even the restore fail, the working copy is still never committed at close: the
    // user was told this change was not saved.
    const bool restored = restore();
    if (!encryptorRan) {
        // The store was never touched: it holds the restored working copy already.
        store_.abandonFailedCommit();
    } else if (restored && result == CommitResult::Failed) {
        // A run that failed late (its last flush, say) may have replaced the store all the
        // same: the restored working copy goes back in now. Should that fail too, close()
        // runs it once more.
        if (store_.commit())
            store_.waitForCommit();
    } else if (!restored) {
        store_.abandonFailedCommit();
    }
    // A run given up was stopped and may have replaced the store just before: the next
    // commit, or close(), enciphers the restored working copy again.
    return false;
}

} // namespace tessarind::records
