#include "store/Store.h"

#include "platform/AtomicFile.h"
#include "platform/BlockInputFile.h"
#include "platform/CrashCleanup.h"
#include "platform/FileOps.h"
#include "platform/LargeText.h"
#include "platform/SecretWipe.h"
#include "store/CipherKey.h"
#include "store/CommittedFile.h"
#include "store/ParallelParts.h"
#include "store/StoreCipher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

namespace tessarind::store {

struct Store::Reading {
    OpenOutcome outcome = OpenOutcome::Failed;
    std::unique_ptr<platform::FolderLock> lock;
    // UnsafeFile: the file of the set that is a link or not a regular file.
    std::filesystem::path unsafeFile;
    // UntrustedFile: what another user could change, and the mend.
    platform::UntrustedFile untrustedFile;
    // A rename of the encryptor stopped half-way left it under a second name, which goes
    // before the encryptor is woken (empty when there is none). Where that is the parked
    // name, the encryptor already lies under its running name.
    std::filesystem::path extraEncryptorName;
    // The encryptor under the name that stays, held open from its check on (not open when it
    // is missing).
    platform::ExecutableFile encryptor;
    // A working copy was there when the folder was taken: an earlier run left it.
    bool workingCopyLeftBehind = false;
    // Opened: the store was read (or is missing) and `plain` holds its deciphered text, or
    // `parsed` does when it was parsed as well.
    bool storeMissing = false;
    std::string plain;
    std::optional<platform::IniDocument> parsed;
    // Once the files have been changed: the outcome is final, and an opened working copy had
    // this identity when it was written.
    platform::FileIdentity workingCopy;
    // The store file the read opened (nothing when it found none).
    std::optional<platform::FileIdentity> storeFile;

    const std::string& text() const { return parsed ? parsed->text() : plain; }

    Reading() = default;
    Reading(Reading&&) = default;
    Reading& operator=(Reading&&) = default;
    // A reading that nobody took (a failed open) takes no plain text with it.
    ~Reading() { platform::wipeString(plain); }
};

struct Store::PendingOpen {
    std::future<Reading> reading;
};

namespace {

// How long start-up waits for the folder while an encryptor left by an abnormal end (it
// holds the folder's lock, inherited) finishes; a running instance holds it for good.
constexpr std::chrono::milliseconds kLockPatience{2000};

// The stores open in this process, closed by every way out that runs code.
std::vector<Store*>& openStores() {
    static auto* stores = new std::vector<Store*>; // outlives every static destructor
    return *stores;
}

// A library that ends the process leaves no window to say it in: standard error, at least.
void reportLeftBehind(const Store& store) {
    for (const std::filesystem::path& left : store.closeFaults().plainFilesLeft)
        std::fprintf(stderr, "Tessarind: the plain working copy %s could not be removed.\n",
                     left.c_str());
    if (store.closeFaults().encryptorNotParked)
        std::fprintf(stderr, "Tessarind: %s could not be renamed back to %s.\n",
                     store.files().runningEncryptor.c_str(), store.files().parkedEncryptor.c_str());
}

void closeOpenStores() {
    std::vector<Store*> stores;
    stores.swap(openStores());
    for (Store* store : stores) {
        store->close();
        reportLeftBehind(*store);
    }
}

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void closeStoresThenTerminate() {
    closeOpenStores();
    if (previousTerminate != nullptr)
        previousTerminate();
    std::abort();
}

void installExitHooksOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A library that ends the process (the display connection lost, say) calls exit():
        // the working copy must not outlive it.
        std::atexit(closeOpenStores);
        std::at_quick_exit(closeOpenStores);
        previousTerminate = std::set_terminate(closeStoresThenTerminate);
    });
}

void forget(Store* store) {
    auto& stores = openStores();
    stores.erase(std::remove(stores.begin(), stores.end(), store), stores.end());
}

// A link or a device in the file set would receive the store or the working copy (a store
// linked into a synced folder would be replaced by a plain file): its name, or nothing.
std::optional<std::filesystem::path> unsafeFileOf(const StoreFiles& files) {
    for (const std::filesystem::path* file :
         {&files.store, &files.workingCopy, &files.parkedEncryptor, &files.runningEncryptor}) {
        if (platform::kindOf(*file) == platform::FileKind::Other)
            return file->filename();
    }
    return std::nullopt;
}

// A file or folder another user could change: the folder would let them swap the encryptor
// (and so read the working copy at the next commit), the store would let them put in records
// of their own, the encryptor would run their code. The first found, or nothing. The
// encryptor is judged as held open, the file that commits will start, shown by `encryptorName`.
std::optional<platform::UntrustedFile> untrustedFileOf(const StoreFiles& files,
                                                       const platform::ExecutableFile& encryptor,
                                                       const std::filesystem::path& encryptorName) {
    if (auto folder = platform::untrustedFolder(files.folder))
        return folder;
    if (auto store = platform::untrustedFile(files.store))
        return store;
    if (encryptor.isOpen())
        return platform::untrustedOpenFile(encryptor.descriptor(), encryptorName);
    return std::nullopt;
}

// A rename of the encryptor stopped half-way on a file system without RENAME_NOREPLACE leaves
// it under both names: beside an empty file that claimed the new name, or (where hard links
// stand in) as one file with two names. The name that must go so that the folder comes back
// to one encryptor, or an empty path. (Two whole encryptors are a new install beside a crashed
// run: close() keeps the new one.)
std::filesystem::path extraEncryptorNameOf(const StoreFiles& files) {
    if (!platform::fileExists(files.parkedEncryptor) ||
        !platform::fileExists(files.runningEncryptor))
        return {};
    if (platform::areSameFile(files.parkedEncryptor, files.runningEncryptor) ||
        platform::isEmptyRegularFile(files.runningEncryptor))
        return files.runningEncryptor;
    if (platform::isEmptyRegularFile(files.parkedEncryptor))
        return files.parkedEncryptor;
    return {};
}

// Whether what is left under a plain file's name may hold our text: a file, or whatever
// cannot even be looked at. Something else in its place (a folder another program put there)
// holds nothing of ours, and is not ours to remove.
bool mayHoldPlainText(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(file, error).type();
    if (type == std::filesystem::file_type::not_found)
        return false;
    return error || type == std::filesystem::file_type::regular;
}

// Reads and deciphers the store into `reading` (a missing store reads as empty); changes no
// file.
void decipherStore(const StoreFiles& files, Store::Reading& reading) {
    const platform::BlockInputFile store(files.store);
    if (!store.isOpen()) {
        // A missing store is created empty once the encryptor is awake; any other failure
        // ends the start.
        reading.storeMissing = store.isMissing();
        reading.outcome = reading.storeMissing ? OpenOutcome::Opened : OpenOutcome::Failed;
        return;
    }
    reading.storeFile = store.identity();
    platform::resizeForOverwrite(reading.plain, static_cast<std::size_t>(store.size()));
    auto* bytes = reinterpret_cast<unsigned char*>(reading.plain.data());
    // Each thread reads its part and deciphers it while it is still in the cache.
    if (!forPartsInParallel(reading.plain.size(), [&](std::size_t begin, std::size_t end) {
            const std::span<unsigned char> part(bytes + begin, end - begin);
            if (!store.readAt(begin, part))
                return false;
            applyStoreKeystreamAt(part, kCipherKey, begin);
            return true;
        }))
        return;
    reading.outcome = OpenOutcome::Opened;
}

// The first part of an open: takes the lock, then reads and deciphers the store; changes no
// file.
Store::Reading readStore(const StoreFiles& files) {
    Store::Reading reading;
    reading.lock = std::make_unique<platform::FolderLock>(files.folder, kLockPatience);
    if (!reading.lock->isHeld()) {
        reading.outcome =
            reading.lock->isHeldElsewhere() ? OpenOutcome::AlreadyRunning : OpenOutcome::Failed;
        reading.lock.reset();
        return reading;
    }
    if (auto unsafe = unsafeFileOf(files)) {
        reading.unsafeFile = std::move(*unsafe);
        reading.outcome = OpenOutcome::UnsafeFile;
        reading.lock.reset();
        return reading;
    }
    // The encryptor is checked and held under the name it keeps once the second name is gone.
    reading.extraEncryptorName = extraEncryptorNameOf(files);
    const std::filesystem::path& encryptorName = reading.extraEncryptorName == files.parkedEncryptor
                                                     ? files.runningEncryptor
                                                     : files.parkedEncryptor;
    reading.encryptor = platform::ExecutableFile(encryptorName);
    if (auto untrusted = untrustedFileOf(files, reading.encryptor, encryptorName)) {
        reading.untrustedFile = std::move(*untrusted);
        reading.outcome = OpenOutcome::UntrustedFile;
        reading.lock.reset();
        return reading;
    }
    reading.workingCopyLeftBehind =
        platform::kindOf(files.workingCopy) != platform::FileKind::Missing;
    decipherStore(files, reading);
    return reading;
}

// A fresh working copy: no bytes of a file left by an abnormal end survive behind it.
bool writeFreshWorkingCopy(const StoreFiles& files, Store::Reading& reading,
                           std::string_view text) {
    return platform::removeFile(files.workingCopy) &&
           platform::createFileWith(files.workingCopy, text, reading.workingCopy);
}

// The second part: wakes the encryptor, creates a missing store empty and writes the
// deciphered text into a fresh working copy.
void changeFiles(const StoreFiles& files, Store::Reading& reading, std::string_view text) {
    if (!reading.lock)
        return;
    const bool readable = reading.outcome == OpenOutcome::Opened;
    reading.outcome = OpenOutcome::Failed;
    if (!reading.extraEncryptorName.empty() && !platform::removeFile(reading.extraEncryptorName))
        return;
    // A park stopped half-way left the encryptor awake already.
    const bool awake = reading.extraEncryptorName == files.parkedEncryptor;
    if ((!awake &&
         !platform::renameWithoutReplacing(files.parkedEncryptor, files.runningEncryptor)) ||
        !readable)
        return;
    // A disk that does not keep modes is found by the first file created on it.
    if (reading.storeMissing) {
        std::error_code error;
        platform::overwriteFromStart(files.store, {}, error);
        if (error) {
            if (error.value() == platform::kModesNotKept)
                reading.outcome = OpenOutcome::ModesNotKept;
            return;
        }
    }
    if (!writeFreshWorkingCopy(files, reading, text)) {
        if (errno == platform::kModesNotKept)
            reading.outcome = OpenOutcome::ModesNotKept;
        return;
    }
    reading.outcome = OpenOutcome::Opened;
}

// The store's text parsed by an open begun ahead, and the file it was read from.
struct ParsedAhead {
    std::optional<platform::IniDocument> document;
    std::optional<platform::FileIdentity> storeFile;
};

// The one open begun ahead in this process, until a Store of its folder takes it.
struct AheadOpen {
    std::mutex mutex;
    std::filesystem::path folder;
    std::future<Store::Reading> reading;
    // The store's text parsed, as soon as it is (nothing when the open failed before it):
    // the working copy may still be being written then, until `reading` is ready.
    std::future<ParsedAhead> parsed;
    // Answered once: true when the files may be changed now, false when the program ends
    // without having taken the open over.
    std::promise<bool> filesMayChange;
    bool answered = false;

    void answer(bool mayChange) {
        if (!answered) {
            answered = true;
            filesMayChange.set_value(mayChange);
        }
    }
    // At exit, before the result is destroyed (which waits for the thread): a thread still
    // waiting leaves every file as it is.
    ~AheadOpen() {
        const std::lock_guard lock(mutex);
        if (reading.valid())
            answer(false);
    }
};

AheadOpen& aheadOpen() {
    static AheadOpen ahead;
    return ahead;
}

struct TakenAheadOpen {
    std::future<Store::Reading> reading;
    std::future<ParsedAhead> parsed;
};

std::optional<TakenAheadOpen> takeAheadOpen(const std::filesystem::path& folder) {
    AheadOpen& ahead = aheadOpen();
    const std::lock_guard lock(ahead.mutex);
    if (!ahead.reading.valid() || ahead.folder != folder)
        return std::nullopt;
    ahead.answer(true);
    return TakenAheadOpen{std::move(ahead.reading), std::move(ahead.parsed)};
}

} // namespace

Store::Store(const std::filesystem::path& programFolder) : files_(programFolder) {}

Store::~Store() {
    close();
}

void Store::openAhead(const std::filesystem::path& programFolder) {
    AheadOpen& ahead = aheadOpen();
    const std::lock_guard lock(ahead.mutex);
    if (ahead.reading.valid())
        return;
    ahead.folder = programFolder;
    ahead.filesMayChange = std::promise<bool>();
    ahead.answered = false;
    std::promise<ParsedAhead> parsed;
    ahead.parsed = parsed.get_future();
    ahead.reading = std::async(std::launch::async, [files = StoreFiles(programFolder),
                                                    go = ahead.filesMayChange.get_future(),
                                                    parsed = std::move(parsed)]() mutable {
        Store::Reading reading = readStore(files);
        if (reading.outcome != OpenOutcome::Opened) {
            parsed.set_value(ParsedAhead{});
            if (go.get())
                changeFiles(files, reading, reading.plain);
            return reading;
        }
        // The working copy is written while the text is parsed, and the parsed text is
        // handed over before the write ends: the login form need not wait for the disk.
        // The writer holds the text as long as it needs it.
        const auto text = platform::shareWipedOnRelease(std::move(reading.plain));
        const std::optional<platform::FileIdentity> storeFile = reading.storeFile;
        auto written = std::async(std::launch::async, [&files, &reading, &go, text] {
            if (!go.get())
                return;
            changeFiles(files, reading, *text);
            // Whatever of the plain text a failed write left goes at once, not when the login
            // collects the failure (the folder's lock is still ours).
            if (reading.outcome != OpenOutcome::Opened) {
                platform::removeFile(files.workingCopy);
                platform::removeFile(platform::pendingReplacementPath(files.workingCopy));
            }
        });
        try {
            parsed.set_value(ParsedAhead{platform::IniDocument(text), storeFile});
        } catch (...) {
            parsed.set_exception(std::current_exception());
        }
        written.get();
        return reading;
    });
}

void Store::letOpenAheadChangeFiles() {
    AheadOpen& ahead = aheadOpen();
    const std::lock_guard lock(ahead.mutex);
    if (ahead.reading.valid())
        ahead.answer(true);
}

OpenOutcome Store::open() {
    std::optional<TakenAheadOpen> ahead = takeAheadOpen(files_.folder);
    if (ahead) {
        if (ParsedAhead parsed = ahead->parsed.get(); parsed.document) {
            // Opened as far as the records go; finishOpen() collects the working copy's write.
            pendingOpen_ = std::make_unique<PendingOpen>(PendingOpen{std::move(ahead->reading)});
            holdOpen();
            parsed_ = std::move(parsed.document);
            readStoreFile_ = parsed.storeFile;
            workingCopyReady_ = true;
            deciphered_ = true;
            return OpenOutcome::Opened;
        }
    }
    Reading reading = ahead ? ahead->reading.get() : readStore(files_);
    if (!ahead)
        changeFiles(files_, reading, reading.plain);
    openOutcome_ = takeFileChanges(reading);
    if (openOutcome_ != OpenOutcome::Opened)
        return openOutcome_;
    plain_ = std::move(reading.plain);
    parsed_ = std::move(reading.parsed);
    readStoreFile_ = reading.storeFile;
    workingCopyIdentity_ = reading.workingCopy;
    workingCopyReady_ = true;
    deciphered_ = true;
    return OpenOutcome::Opened;
}

void Store::holdOpen() {
    auto& stores = openStores();
    if (std::find(stores.begin(), stores.end(), this) != stores.end())
        return;
    installExitHooksOnce();
    stores.push_back(this);
    platform::armCrashCleanup(
        {files_.workingCopy, platform::pendingReplacementPath(files_.workingCopy)},
        files_.runningEncryptor, files_.parkedEncryptor);
}

OpenOutcome Store::takeFileChanges(Reading& reading) {
    // A folder this store holds is returned to rest by close(), whatever failed.
    lock_ = std::move(reading.lock);
    unsafeFile_ = reading.unsafeFile;
    untrustedFile_ = reading.untrustedFile;
    encryptor_ = std::move(reading.encryptor);
    leftBehind_ = reading.workingCopyLeftBehind;
    if (lock_)
        holdOpen();
    if (reading.outcome != OpenOutcome::Opened && lock_) {
        // A failed start says so and waits for the user: the plain text an earlier run left
        // goes first (the folder's lock is ours, so no encryptor of that run still reads it).
        // close() tries again and reports what stays.
        platform::removeFile(files_.workingCopy);
        platform::removeFile(platform::pendingReplacementPath(files_.workingCopy));
    }
    return reading.outcome;
}

OpenOutcome Store::finishOpen() {
    if (!pendingOpen_)
        return openOutcome_;
    const std::unique_ptr<PendingOpen> pending = std::move(pendingOpen_);
    openOutcome_ = OpenOutcome::Failed;
    deciphered_ = false;
    Reading reading = pending->reading.get();
    openOutcome_ = takeFileChanges(reading);
    if (openOutcome_ == OpenOutcome::Opened) {
        workingCopyIdentity_ = reading.workingCopy;
        deciphered_ = true;
    } else {
        // No session opens on a working copy that was not written.
        workingCopyReady_ = false;
        parsed_.reset();
    }
    return openOutcome_;
}

std::optional<platform::ParsedFile> Store::takeWorkingCopy() {
    if (!workingCopyReady_)
        return std::nullopt;
    workingCopyReady_ = false;
    platform::ParsedFile copy{parsed_ ? std::move(*parsed_)
                                      : platform::IniDocument(std::move(plain_)),
                              workingCopyIdentity_};
    parsed_.reset();
    platform::wipeString(plain_);
    return copy;
}

bool Store::commit() {
    finishOpen();
    if (!deciphered_)
        return false;
    waitForCommit();
    // The encryptor shares the folder's lock: should this process die, the next start
    // waits until the encryptor has finished with the working copy.
    // Only the file that open() checked runs, and only while its name still leads to it: an
    // encryptor moved away or swapped meanwhile fails the commit, as a missing one does.
    encryptorRun_ = encryptor_.isNamedBy(files_.runningEncryptor)
                        ? platform::startProgram(encryptor_, files_.runningEncryptor, {},
                                                 lock_->descriptor(), true)
                        : platform::ChildProcess{};
    lastCommitOk_ = encryptorRun_.isRunning();
    return lastCommitOk_;
}

std::optional<platform::FileIdentity> Store::committedFile() const {
    if (!lastCommitOk_ || encryptorRun_.isRunning())
        return std::nullopt;
    return readCommittedFileLine(encryptorRun_.output());
}

bool Store::waitForCommit() {
    if (encryptorRun_.isRunning())
        lastCommitOk_ = encryptorRun_.waitForSuccess();
    return lastCommitOk_;
}

bool Store::commitEnded() {
    if (!encryptorRun_.isRunning())
        return true;
    if (!encryptorRun_.hasEnded())
        return false;
    lastCommitOk_ = encryptorRun_.waitForSuccess();
    return true;
}

bool Store::commitEndsWithin(std::chrono::milliseconds limit) {
    if (!encryptorRun_.isRunning())
        return true;
    if (!encryptorRun_.endsWithin(limit))
        return false;
    // Reaped by the look: its exit status is the outcome of the commit.
    lastCommitOk_ = encryptorRun_.waitForSuccess();
    return true;
}

bool Store::cancelCommit() {
    if (!encryptorRun_.isRunning())
        return lastCommitOk_;
    const bool completed = encryptorRun_.killAndWait();
    lastCommitOk_ = completed;
    return completed;
}

bool Store::storeVanished() const {
    if (platform::kindOf(files_.store) != platform::FileKind::Missing)
        return false;
    std::error_code error;
    // An empty working copy (a first run left without a user) has nothing to keep.
    return std::filesystem::file_size(files_.workingCopy, error) != 0 && !error;
}

bool Store::recommitMissingStore() {
    return !storeVanished() || (commit() && waitForCommit());
}

bool Store::lock() {
    finishOpen();
    if (!lock_ || !deciphered_)
        return false;
    bool saved = waitForCommit();
    if (!saved && commit())
        saved = waitForCommit();
    // While locked the store is the only copy of the records: it must hold them all.
    if (!saved || !recommitMissingStore())
        return false;
    if (!platform::removeFile(files_.workingCopy))
        return false;
    platform::removeFile(platform::pendingReplacementPath(files_.workingCopy));
    platform::removeFile(platform::pendingReplacementPath(files_.store));
    deciphered_ = false;
    workingCopyReady_ = false;
    platform::wipeString(plain_);
    parsed_.reset();
    return true;
}

OpenOutcome Store::takeUnlocked(Reading& reading) {
    readStoreFile_ = reading.storeFile;
    plain_ = std::move(reading.plain);
    parsed_.reset();
    workingCopyIdentity_ = reading.workingCopy;
    workingCopyReady_ = true;
    deciphered_ = true;
    return OpenOutcome::Opened;
}

OpenOutcome Store::unlockWith(std::string plain) {
    if (!isLocked() || platform::kindOf(files_.workingCopy) == platform::FileKind::Other)
        return OpenOutcome::Failed;
    Reading reading;
    reading.plain = std::move(plain);
    if (!writeFreshWorkingCopy(files_, reading, reading.plain)) {
        platform::removeFile(files_.workingCopy);
        return OpenOutcome::Failed;
    }
    return takeUnlocked(reading);
}

OpenOutcome Store::unlock() {
    if (!isLocked() || unsafeFileOf(files_))
        return OpenOutcome::Failed;
    Reading reading;
    decipherStore(files_, reading);
    // A store that vanished while locked took the records with it: an empty one in its
    // place would pass for a store without records.
    if (reading.outcome != OpenOutcome::Opened || reading.storeMissing ||
        !writeFreshWorkingCopy(files_, reading, reading.plain)) {
        platform::removeFile(files_.workingCopy);
        return OpenOutcome::Failed;
    }
    return takeUnlocked(reading);
}

bool Store::endCommitBy(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (commitEndsWithin(std::max(left, std::chrono::milliseconds(0))))
        return lastCommitOk_;
    closeFaults_.encryptorStopped = true;
    return cancelCommit();
}

bool Store::storeHoldsWorkingCopy() const {
    Reading reading;
    decipherStore(files_, reading);
    if (reading.outcome != OpenOutcome::Opened || reading.storeMissing)
        return false;
    const platform::BlockInputFile copy(files_.workingCopy);
    if (!copy.isOpen() || copy.size() != reading.plain.size())
        return false;
    std::string text(reading.plain.size(), '\0');
    return copy.readAt(0, std::span(reinterpret_cast<unsigned char*>(text.data()), text.size())) &&
           text == reading.plain;
}

bool Store::close(std::chrono::milliseconds patience) {
    finishOpen();
    if (!lock_)
        return true;
    closeFaults_ = {};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const auto timeLeft = [&deadline] { return std::chrono::steady_clock::now() < deadline; };
    bool saved = endCommitBy(deadline);
    // The working copy is complete only when the open deciphered it; a half-written one must
    // never be enciphered over the store.
    if (!saved && deciphered_ && timeLeft() && commit())
        saved = endCommitBy(deadline);
    // A store removed behind our back: the working copy is now the only copy of it.
    if (deciphered_ && storeVanished())
        saved = timeLeft() && commit() && endCommitBy(deadline);
    // A commit that failed or was stopped may have left the store holding the working copy
    // all the same (a change given up was put back): only a store that differs lacks one.
    if (!saved && deciphered_)
        saved = storeHoldsWorkingCopy();

    // Each removal is tried, whatever failed before; what stays is reported.
    for (const std::filesystem::path& plain :
         {files_.workingCopy, platform::pendingReplacementPath(files_.workingCopy)}) {
        // A read-only disk refuses even the removal of a file that is not there; one that
        // cannot even be looked at may still be there.
        if (!platform::removeFile(plain) && mayHoldPlainText(plain))
            closeFaults_.plainFilesLeft.push_back(plain);
    }
    closeFaults_.workingCopyLeft = !closeFaults_.plainFilesLeft.empty();
    platform::removeFile(platform::pendingReplacementPath(files_.store));
    if (!platform::renameWithoutReplacing(files_.runningEncryptor, files_.parkedEncryptor)) {
        if (platform::fileExists(files_.parkedEncryptor)) {
            // A new install (or rebuild) parked a fresh encryptor meanwhile: it takes
            // precedence.
            platform::removeFile(files_.runningEncryptor);
        } else if (platform::fileExists(files_.runningEncryptor)) {
            closeFaults_.encryptorNotParked = true;
        }
    }
    platform::disarmCrashCleanup();
    forget(this);
    lock_.reset();
    deciphered_ = false;
    workingCopyReady_ = false;
    platform::wipeString(plain_);
    parsed_.reset();
    return saved;
}

} // namespace tessarind::store
