#pragma once

#include "platform/ExecutableFile.h"
#include "platform/FileIdentity.h"
#include "platform/FileTrust.h"
#include "platform/FolderLock.h"
#include "platform/IniFile.h"
#include "platform/ProcessLauncher.h"
#include "store/StoreFiles.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarind::store {

enum class OpenOutcome {
    Opened,         // the working copy holds the deciphered store
    AlreadyRunning, // another instance has this folder; no file was touched
    Failed,         // the caller reports it and calls close(), which returns the folder to rest
    UnsafeFile,     // a file of the set is a link or not a regular file; no file was touched
    UntrustedFile,  // another user could change the folder, the store or the encryptor; no
                    // file was touched
    ModesNotKept,   // the disk gave a new file of the set more than owner-only access: it was
                    // removed again, and no plain text was written
};

// The store's file set and its cycle: open at start-up, commit after every change, close at
// every exit. The store file is only ever replaced whole by the encryptor, so at any moment it
// holds the last completed commit.
class Store {
public:
    explicit Store(const std::filesystem::path& programFolder);
    // Closes the store if the caller has not.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const StoreFiles& files() const { return files_; }
    const std::filesystem::path& workingCopyPath() const { return files_.workingCopy; }

    // Takes the folder (waiting a moment for an encryptor that an earlier run left
    // finishing), wakes the parked encryptor and deciphers the store into a fresh working
    // copy (a missing store is created empty). While the store is open, every exit of the
    // process that runs code closes it: exit(), quick_exit(), std::terminate() and the fatal
    // signals (those only remove the working copy and park the encryptor).
    OpenOutcome open();
    // An open begun ahead returns once the store's text is parsed, while its working copy
    // may still be being written: finishOpen() waits for that write and gives the outcome of
    // the whole open (Opened, or why the start failed; the folder then returns to rest
    // through close(), as after any failed open). At once for any other open. commit(),
    // lock() and close() finish the open first.
    OpenOutcome finishOpen();
    bool workingCopyBeingWritten() const { return pendingOpen_ != nullptr; }
    // The working copy's identity as the open wrote it, once the open is finished.
    const platform::FileIdentity& workingCopyIdentity() const { return workingCopyIdentity_; }
    // The store file the last open or unlock read its text from: nothing when it read none (a
    // missing store, or an unlock given the text). A file under the store's name that is not
    // this one came in after the read.
    const std::optional<platform::FileIdentity>& storeFileRead() const { return readStoreFile_; }
    // After OpenOutcome::UnsafeFile: the name of the file that is not a plain file.
    const std::filesystem::path& unsafeFile() const { return unsafeFile_; }
    // After OpenOutcome::UntrustedFile: which file or folder, and the command that mends it.
    const platform::UntrustedFile& untrustedFile() const { return untrustedFile_; }

    // Begins the open of `programFolder` on a thread of its own at program start, so that it
    // runs while the window toolkit starts: the thread takes the folder's lock, reads and
    // deciphers the store and parses the plain text, and changes no file until
    // letOpenAheadChangeFiles() (or the open() that takes it over) lets it go on to the
    // renames and the working copy. A program that fails to start before that leaves the
    // folder as it was. The first open() of a Store of that folder in this process waits for
    // the thread and takes its result.
    static void openAhead(const std::filesystem::path& programFolder);
    static void letOpenAheadChangeFiles();

    // The working copy as open() wrote it, parsed, for the INI layer's cache, so that nothing
    // reads back the bytes just written. Once after each open(); nothing at other times.
    // While the working copy is being written its identity is not known yet.
    std::optional<platform::ParsedFile> takeWorkingCopy();

    // Starts the encryptor on the working copy as it is now, after waiting for the previous
    // run. False when the encryptor could not be started.
    bool commit();

    // Waits for the running encryptor, if any. True when the last commit has completed, so
    // the store holds the working copy as it was then.
    bool waitForCommit();
    // The store file the last completed commit wrote, as its encryptor described it: what the
    // store's name must lead to for the store to be that commit's. Nothing while a commit runs,
    // after a failed one, or when the run told nothing.
    std::optional<platform::FileIdentity> committedFile() const;
    // True once the running encryptor (if any) has ended; never waits.
    bool commitEnded();
    // Waits up to `limit` for the running encryptor; true when it has ended.
    bool commitEndsWithin(std::chrono::milliseconds limit);
    // Stops the running encryptor. True when it had completed the commit all the same;
    // otherwise the store holds what it held before (or, should the replace have landed just
    // before the stop, the change: the next commit or close() enciphers the working copy
    // again, so the caller must put it back first). An encryptor stuck in the kernel on a
    // hung disk is not waited for past a second: it is let go, and dies once the disk
    // answers.
    bool cancelCommit();

    // The working copy was put back to what the store holds after a failed commit: close()
    // has nothing to run again for it.
    void abandonFailedCommit() { lastCommitOk_ = true; }

    // How long close() waits for the encryptor at most: it takes milliseconds, so one that
    // runs this long has stalled (a hung disk), and the program's end never waits on it.
    static constexpr std::chrono::milliseconds kClosePatience{5000};
    // The patience of close() and of every other bounded wait on the encryptor at the end
    // (tests shorten it).
    void setClosePatience(std::chrono::milliseconds patience) { closePatience_ = patience; }
    std::chrono::milliseconds closePatience() const { return closePatience_; }

    // Waits for the last commit (running it once more if it failed), deletes the working copy
    // and parks the encryptor. An encryptor still running after `patience` is stopped, and
    // its unfinished store file removed. False when the store lacks the working copy's
    // content, so the caller can say the last change was not saved. Does nothing for a
    // folder that this store does not hold.
    bool close(std::chrono::milliseconds patience);
    bool close() { return close(closePatience_); }

    // What the last close() could not put right, for the caller to report: all false after
    // a clean close.
    struct CloseFaults {
        bool workingCopyLeft = false;    // the plain working copy is still on disk
        bool encryptorNotParked = false; // the running encryptor could not be parked again
        bool encryptorStopped = false;   // a stalled commit was stopped
        // Which plain files stayed: the working copy, its unfinished replacement, or both.
        std::vector<std::filesystem::path> plainFilesLeft;
    };
    const CloseFaults& closeFaults() const { return closeFaults_; }
    // True when open() found a working copy that an earlier run left behind (an abnormal
    // end, or a clean-up that failed); it does not survive this start.
    bool foundWorkingCopyLeftBehind() const { return leftBehind_; }

    // Locks the records away while the program stays running: like close(), it waits for the
    // last commit (running it once more if it failed, and again should the store have
    // vanished) and deletes the working copy, but the folder stays held and the encryptor
    // keeps its running name. False when the store could not be brought to hold the working
    // copy: the working copy is then left as it is and the store stays open.
    bool lock();
    // After lock(): deciphers the store afresh into a fresh working copy, for
    // takeWorkingCopy(). Opened, or Failed when the store is gone or cannot be read (the
    // store then stays locked, and close() still returns the folder to rest).
    OpenOutcome unlock();
    // The same with `plain` as the working copy instead of what the store holds now (the
    // session's last commit, when the store was replaced or removed while locked).
    OpenOutcome unlockWith(std::string plain);
    bool isLocked() const { return lock_ != nullptr && !deciphered_; }
    // True when the store has vanished behind our back while the working copy holds records:
    // only a commit can bring them back into the store.
    bool storeVanished() const;

    // What open() learns before it changes any file: the lock, and the deciphered store.
    struct Reading;

private:
    // The end of an unlock whose fresh working copy is written: the session's text is
    // `reading`'s, and the store is open again.
    OpenOutcome takeUnlocked(Reading& reading);
    // Registers the store with every way out of the process that closes it.
    void holdOpen();
    // Takes over what the open's file changes left (the lock, the encryptor, what failed).
    OpenOutcome takeFileChanges(Reading& reading);
    // Enciphers the working copy again when the store has vanished behind our back.
    bool recommitMissingStore();
    // Waits for the running commit until `deadline`, then stops it; true when it completed.
    bool endCommitBy(std::chrono::steady_clock::time_point deadline);
    // Whether the store deciphers to exactly the working copy.
    bool storeHoldsWorkingCopy() const;

    StoreFiles files_;
    std::filesystem::path unsafeFile_;
    platform::UntrustedFile untrustedFile_;
    // The encryptor as open() checked it: every commit starts this very file.
    platform::ExecutableFile encryptor_;
    std::unique_ptr<platform::FolderLock> lock_;
    // The deciphered text (parsed when the open was begun ahead) and the working copy's
    // identity, until takeWorkingCopy().
    std::string plain_;
    std::optional<platform::IniDocument> parsed_;
    platform::FileIdentity workingCopyIdentity_;
    std::optional<platform::FileIdentity> readStoreFile_;
    bool workingCopyReady_ = false;
    // The open begun ahead until its file changes are collected, and then their outcome.
    struct PendingOpen;
    std::unique_ptr<PendingOpen> pendingOpen_;
    OpenOutcome openOutcome_ = OpenOutcome::Opened;
    platform::ChildProcess encryptorRun_;
    bool deciphered_ = false;
    bool lastCommitOk_ = true;
    bool leftBehind_ = false;
    std::chrono::milliseconds closePatience_ = kClosePatience;
    CloseFaults closeFaults_;
};

} // namespace tessarind::store
