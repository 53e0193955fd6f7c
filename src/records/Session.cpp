#include "records/Session.h"

#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/KeepAside.h"
#include "platform/SecretWipe.h"
#include "records/Categories.h"
#include "records/RecordCount.h"
#include "records/UserSection.h"
#include "store/CommittedFile.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tessarind::records {

namespace {

// A commit that ends within this time is simply waited for (the window does not get to
// paint meanwhile, which nobody notices); only a slower one goes to the commit wait.
constexpr std::chrono::milliseconds kPromptCommit{200};

// Wipes the values of key writes (record values, a password) when they go.
class WipedWhenGone {
public:
    explicit WipedWhenGone(KeyWrites& writes) : writes_(writes) {}
    WipedWhenGone(const WipedWhenGone&) = delete;
    WipedWhenGone& operator=(const WipedWhenGone&) = delete;
    ~WipedWhenGone() {
        for (platform::IniEntry& entry : writes_)
            platform::wipeString(entry.value);
    }

private:
    KeyWrites& writes_;
};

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
    if (outcome == store::OpenOutcome::Opened) {
        reference_ = profile_.sharedContents();
        startText_ = reference_;
        rememberStore(reference_);
    }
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
    // Another version in the store's place is merged without a question: the end asks nothing,
    // and looks again at a file that does not read as a store only within its patience.
    const std::chrono::milliseconds patienceBefore = unreadablePatience_;
    unreadablePatience_ = std::min(unreadablePatience_, patience / 4);
    // An end while locked: a store replaced or removed meanwhile gets what it held at the lock
    // back, as an unlock would give it, before the folder returns to rest.
    if (!reference_ && storeChangedSinceLock())
        unlock();
    if (reference_ && !saving_)
        tell(mergeChangedStore());
    unreadablePatience_ = patienceBefore;
    // The working copy is what close() commits when the store has vanished: it is settled
    // as before a save, and an edit the store must never hold (a count that is no count)
    // gives way to the session's copy too. It is deleted right after, so nobody needs to hear
    // that it was put back.
    if (reference_ && settleWorkingCopy() == Settled::Unsound)
        profile_.restoreContents(*reference_);
    // Another program's edit that the session took on goes into the store before the
    // working copy goes; should that commit fail, the store's close runs it once more.
    // So does the session's copy when the store was taken as known while it lacked some of it.
    if (reference_ && !holdsUnsavedChange_ && (adoptedUncommitted_ || storeLacksSession_))
        store_.commit();
    adoptedUncommitted_ = false;
    storeLacksSession_ = false;
    holdsUnsavedChange_ = false;
    reference_.reset();
    startText_.reset();
    knownStoreText_.reset();
    platform::wipeString(lockedStoreBytes_);
    return store_.close(patience);
}

bool Session::lock() {
    finishOpen();
    if (!reference_ || saving_)
        return false;
    tell(mergeChangedStore());
    // What the store must hold is what this session knows, as at close().
    if (settleWorkingCopy() == Settled::Unsound)
        profile_.restoreContents(*reference_);
    // A working copy still holding a change that failed is never committed.
    if (holdsUnsavedChange_)
        return false;
    // The store must hold the working copy before it goes: a running commit is waited for, a
    // failed one (a save given up, say) runs again, and so does one for another program's
    // edit that no commit has taken yet or for a store that vanished. Each wait is the
    // commit wait a save has, so that a stalled encryptor can be given up; the lock then
    // fails and the records stay as they are.
    CommitResult result = waitForCommit();
    bool committed = false;
    if (result == CommitResult::Failed ||
        (result == CommitResult::Completed && (adoptedUncommitted_ || storeLacksSession_))) {
        committed = true;
        result = store_.commit() ? waitForCommit() : CommitResult::Failed;
    }
    if (result == CommitResult::Completed && store_.storeVanished()) {
        committed = true;
        result = store_.commit() ? waitForCommit() : CommitResult::Failed;
    }
    // Nothing is left for the store's own lock to wait for.
    if (result != CommitResult::Completed || !store_.lock())
        return false;
    if (committed)
        rememberCommit(reference_);
    // What the store held at the lock, to tell at the unlock whether it changed meanwhile.
    lockedStoreBytes_ = store::applyStoreCipher(knownStoreText_ ? *knownStoreText_ : std::string());
    knownStoreText_.reset();
    adoptedUncommitted_ = false;
    storeLacksSession_ = false;
    // No plain text stays while locked: what the merges need is kept as fingerprints.
    history();
    reference_.reset();
    profile_.forgetContents();
    return true;
}

bool Session::storeChangedSinceLock() const {
    if (lockedStoreBytes_.empty())
        return false;
    std::string atLock = store::applyStoreCipher(lockedStoreBytes_);
    std::string now;
    store::StoreIdentity identity;
    const bool changed =
        store::readStoreVersion(store_.files().store, now, identity) != store::VersionRead::Read ||
        now != atLock;
    platform::wipeString(now);
    platform::wipeString(atLock);
    return changed;
}

bool Session::unlock() {
    // A store that was replaced or removed while locked is merged into what it held at the
    // lock, so that nothing saved before the lock is dropped.
    std::string atLock = store::applyStoreCipher(lockedStoreBytes_);
    const bool replaced = storeChangedSinceLock();
    // Kept as the store the session knows when it was replaced; wiped when let go, as every
    // plain text is.
    std::shared_ptr<const std::string> lockedText;
    if (replaced)
        lockedText = platform::shareWipedOnRelease(atLock);
    const store::OpenOutcome outcome =
        replaced ? store_.unlockWith(std::move(atLock)) : store_.unlock();
    platform::wipeString(atLock);
    if (outcome != store::OpenOutcome::Opened)
        return false;
    platform::wipeString(lockedStoreBytes_);
    if (auto workingCopy = store_.takeWorkingCopy())
        profile_.adoptWorkingCopy(std::move(*workingCopy));
    reference_ = profile_.sharedContents();
    if (!reference_)
        return false;
    if (replaced) {
        knownStoreText_ = lockedText;
        // A store removed meanwhile gets the records back at once: they are in no file now.
        if (platform::kindOf(store_.files().store) == platform::FileKind::Missing)
            commitAgain();
        else
            tell(mergeChangedStore());
    } else {
        rememberStore(reference_);
    }
    return true;
}

bool Session::workingCopyMatchesReference() const {
    if (platform::kindOf(store_.workingCopyPath()) != platform::FileKind::Regular)
        return false;
    const std::shared_ptr<const std::string> now = profile_.sharedContents();
    // The same text as last read or written, unless the file changed meanwhile.
    return now && (now == reference_ || *now == *reference_);
}

Session::Settled Session::settleWorkingCopy() {
    if (workingCopyMatchesReference()) {
        holdsUnsavedChange_ = false;
        return Settled::AsKnown;
    }
    // A working copy that still holds a change the user was told failed is no edit of
    // another program: it is written again from the reference.
    if (!holdsUnsavedChange_ &&
        platform::kindOf(store_.workingCopyPath()) == platform::FileKind::Regular) {
        std::shared_ptr<const std::string> now = profile_.sharedContents();
        if (now && holdsSameUser(now, reference_)) {
            // A count that is no count is reported by whoever reads it, as for any store;
            // such a text is never committed.
            if (!holdsRecordCounts())
                return Settled::Unsound;
            reference_ = std::move(now);
            adoptedUncommitted_ = true;
            ++recordsVersion_;
            // Its records are the session's now: held, as those a save writes.
            const StoreContent adopted = currentContent();
            for (const CategoryDescription& category : categories()) {
                const std::size_t index = categoryIndex(category);
                for (const StoreContent::Record& record : adopted.records[index])
                    noteHeld(store::hashRecord(index, record));
            }
            return Settled::Adopted;
        }
    }
    if (!profile_.restoreContents(*reference_))
        return Settled::NotWritten;
    holdsUnsavedChange_ = false;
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
    if (finishOpen() != store::OpenOutcome::Opened)
        return false;
    if (!reference_ || saving_ || storeIsAsKnown())
        return commitBatch(writes);
    // The store was replaced since the last commit: this batch and the merge go in one commit.
    bool saved = false;
    tell(mergeInto(store_.files().store, writes, saved));
    return saved;
}

bool Session::save(const platform::IniAppend& batch) {
    return saveAppending(batch, std::nullopt);
}

bool Session::save(const platform::IniAppend& batch, std::span<const AppendedRecord> appended) {
    return saveAppending(batch, appended);
}

bool Session::saveAppending(const platform::IniAppend& batch,
                            std::optional<std::span<const AppendedRecord>> appended) {
    if (finishOpen() != store::OpenOutcome::Opened)
        return false;
    const auto write = [this, &batch](platform::IniFile::Placement placement) {
        return profile_.WriteProfileValues(batch, placement);
    };
    const bool storeKnown = !reference_ || saving_ || storeIsAsKnown();
    // An import's batch: the records in blocks, the counts as single keys. The records are
    // taken from the blocks as they stand, while the encryptor runs.
    if (storeKnown && std::ranges::none_of(batch.entries, writesARecordField)) {
        std::optional<std::vector<store::ContentHash>> held;
        const bool saved =
            commitWith(write, batch.entries, [&] { held = appendedRecordsHeld(batch, appended); });
        if (saved)
            noteAppended(batch.blocks, held);
        return saved;
    }
    // Otherwise the appended records as single keys: what the history notes as held, and the
    // batch a merge plans after when the store was replaced meanwhile (rare, so the blocks'
    // speed is given up then).
    std::vector<platform::IniEntry> entries = batch.entries;
    for (const platform::IniLines& block : batch.blocks)
        appendEntriesOf(block, entries);
    bool saved = false;
    if (storeKnown) {
        saved = commitWith(write, entries);
    } else {
        tell(mergeInto(store_.files().store, entries, saved));
    }
    for (platform::IniEntry& entry : entries)
        platform::wipeString(entry.value);
    return saved;
}

bool Session::commitBatch(const platform::IniWrites& writes) {
    return commitWith(
        [this, &writes](platform::IniFile::Placement placement) {
            return profile_.WriteProfileValues(writes, placement);
        },
        writes.entries);
}

bool Session::commitWith(const std::function<bool(platform::IniFile::Placement)>& write,
                         std::span<const platform::IniEntry> saved,
                         const std::function<void()>& whileCommitting) {
    if (!reference_)
        return false;
    // Nothing is written into, or committed from, a text that no start could open, nor one
    // that still holds a change that failed.
    if (checkAndTell() == Settled::Unsound || holdsUnsavedChange_)
        return false;
    const std::shared_ptr<const std::string> before = reference_;
    // Back to what the store holds; true when the working copy is that again. Once our
    // encryptor has ended the previous bytes go back where the change was written: they fit
    // there even on a disk too full for a whole new file.
    auto restore = [this, &before] {
        const auto placement = store_.commitEnded() ? platform::IniFile::Placement::InPlaceAllowed
                                                    : platform::IniFile::Placement::NewFile;
        const bool restored = profile_.restoreContents(*before, placement);
        reference_ = restored ? profile_.sharedContents() : before;
        holdsUnsavedChange_ = !restored;
        return restored;
    };
    // The folder's lock keeps every encryptor but ours away from the working copy: once our
    // last one has ended, nobody reads it while the changed bytes are written into it.
    const auto placement = store_.commitEnded() ? platform::IniFile::Placement::InPlaceAllowed
                                                : platform::IniFile::Placement::NewFile;
    if (!write(placement)) {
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
        if (encryptorRan && whileCommitting)
            whileCommitting();
        if (encryptorRan)
            result = waitForCommit();
        if (result == CommitResult::Completed) {
            // The commit took the whole working copy, another program's edit included.
            adoptedUncommitted_ = false;
            storeLacksSession_ = false;
            // Records a shift moved were held already: only the entries can be new.
            noteSaved(saved);
            rememberCommit(reference_);
            return true;
        }
    }
    // Should even the restore fail, the working copy is still never committed at close: the
    // user was told this change was not saved.
    // A run that ran may have replaced the store with the change all the same: such a store is
    // this session's own text that it was told failed, never another version to merge.
    if (encryptorRan)
        unsavedTexts_.push_back(store::hashBytes(*reference_));
    const bool restored = restore();
    if (!encryptorRan) {
        // The store was never touched: it holds the restored working copy already.
        store_.abandonFailedCommit();
    } else if (restored && result == CommitResult::Failed && holdsAnotherVersion()) {
        // Another version was put in the store's place meanwhile: merged as at any save, never
        // written over. A merge whose own commit fails so leaves it for the next look: the
        // store holds nothing of that run to put right.
        if (mergingAfterFailedSave_) {
            store_.abandonFailedCommit();
        } else {
            mergingAfterFailedSave_ = true;
            const MergeReport merged = mergeFrom(store_.files().store);
            mergingAfterFailedSave_ = false;
            if (merged.kind == MergeReport::Kind::NothingNew)
                store_.abandonFailedCommit();
            tell(merged);
        }
    } else if (restored && result == CommitResult::Failed) {
        // A run that failed late (its last flush, say) may have replaced the store all the
        // same: the restored working copy goes back in now. Should that fail too, or stall on
        // the same hung disk (it is stopped then), close() runs it once more.
        if (store_.commit()) {
            if (!store_.commitEndsWithin(store_.closePatience()))
                store_.cancelCommit();
            else if (store_.waitForCommit())
                rememberCommit(reference_);
        }
    } else if (!restored) {
        store_.abandonFailedCommit();
    }
    // A run given up was stopped and may have replaced the store just before: the next
    // commit, or close(), enciphers the restored working copy again.
    return false;
}

MergeHistory& Session::history() {
    if (!history_) {
        StoreContent atStart;
        if (startText_)
            readStoreContent(platform::IniDocument(startText_), atStart, false);
        history_.emplace(atStart);
        for (const store::ContentHash& record : heldSinceStart_)
            history_->noteHeld(record);
        startText_.reset();
        heldSinceStart_.clear();
    }
    return *history_;
}

void Session::noteSaved(std::span<const platform::IniEntry> entries) {
    // Only the records the batch touched can be new: a save costs what its batch does. A
    // record edit writes every field, so the batch itself holds the values (as the file
    // keeps them: without line breaks and NUL); a field it did not write is read.
    struct Touched {
        std::size_t category;
        int number;
        std::vector<std::optional<std::string>> fields;
    };
    std::vector<Touched> touched;
    std::unordered_map<std::uint64_t, std::size_t> placeOf;
    for (const platform::IniEntry& entry : entries) {
        for (const CategoryDescription& category : categories()) {
            if (!platform::equalNoCase(entry.section, category.section))
                continue;
            const std::string_view key(entry.key);
            for (std::size_t field = 0; field < category.fields.size(); ++field) {
                const std::string_view prefix = category.fields[field].prefix;
                if (key.size() <= prefix.size() ||
                    !platform::equalNoCase(key.substr(0, prefix.size()), prefix))
                    continue;
                const std::optional<int> number = parseRecordCount(key.substr(prefix.size()));
                if (!number || *number == 0)
                    continue;
                const std::size_t index = categoryIndex(category);
                const std::uint64_t id =
                    (static_cast<std::uint64_t>(index) << 32) | static_cast<std::uint64_t>(*number);
                const auto [place, added] = placeOf.emplace(id, touched.size());
                if (added)
                    touched.push_back(
                        {index, *number,
                         std::vector<std::optional<std::string>>(category.fields.size())});
                std::string& value = touched[place->second].fields[field].emplace(entry.value);
                std::erase_if(value, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
            }
        }
    }
    if (touched.empty())
        return;
    const auto batch = profile_.readBatch();
    std::array<std::optional<int>, kCategoryCount> counts;
    for (const CategoryDescription& category : categories())
        counts[categoryIndex(category)] = readRecordCount(profile_, category);
    std::vector<std::string> fields;
    for (Touched& record : touched) {
        const std::optional<int>& count = counts[record.category];
        if (!count || record.number > *count)
            continue;
        const CategoryDescription& category = categories()[record.category];
        fields.clear();
        for (std::size_t field = 0; field < category.fields.size(); ++field) {
            if (record.fields[field])
                fields.push_back(std::move(*record.fields[field]));
            else
                fields.push_back(
                    profile_
                        .storedValue(category.section,
                                     recordKey(category.fields[field].prefix, record.number))
                        .value_or(""));
        }
        noteHeld(store::hashRecord(record.category, fields));
    }
}

std::optional<std::vector<store::ContentHash>>
Session::appendedRecordsHeld(const platform::IniAppend& written,
                             std::optional<std::span<const AppendedRecord>> given) const {
    std::optional<std::vector<AppendedRecord>> read;
    if (!given) {
        read = appendedRecords(written.blocks);
        if (!read)
            return std::nullopt;
    }
    const std::span<const AppendedRecord> appended = given ? *given : std::span(*read);
    // As noteSaved(): a record past its category's count is none. A count the batch wrote is
    // the one the file holds now; only another is looked up (which indexes the section).
    std::array<std::optional<int>, kCategoryCount> counts;
    for (const platform::IniEntry& entry : written.entries) {
        for (const CategoryDescription& category : categories()) {
            if (platform::equalNoCase(entry.section, category.section) &&
                platform::equalNoCase(entry.key, kRecordCountKey))
                counts[categoryIndex(category)] = parseRecordCount(entry.value);
        }
    }
    {
        const auto batch = profile_.readBatch();
        for (const CategoryDescription& category : categories()) {
            if (!counts[categoryIndex(category)])
                counts[categoryIndex(category)] = readRecordCount(profile_, category);
        }
    }
    std::vector<store::ContentHash> held;
    held.reserve(appended.size());
    for (const AppendedRecord& record : appended) {
        const std::optional<int>& count = counts[record.category];
        if (count && record.number <= *count)
            held.push_back(record.hash);
    }
    return held;
}

void Session::noteAppended(std::span<const platform::IniLines> blocks,
                           const std::optional<std::vector<store::ContentHash>>& held) {
    if (!held) {
        std::vector<platform::IniEntry> entries;
        for (const platform::IniLines& block : blocks)
            appendEntriesOf(block, entries);
        noteSaved(entries);
        for (platform::IniEntry& entry : entries)
            platform::wipeString(entry.value);
        return;
    }
    for (const store::ContentHash& hash : *held)
        noteHeld(hash);
}

void Session::noteHeld(const store::ContentHash& record) {
    if (history_)
        history_->noteHeld(record);
    else
        heldSinceStart_.push_back(record);
}

StoreContent Session::currentContent() const {
    StoreContent content;
    if (const std::shared_ptr<const std::string> text = profile_.sharedContents())
        readStoreContent(platform::IniDocument(text), content, false);
    return content;
}

Session::OtherVersion Session::readOtherVersion(const std::filesystem::path& other,
                                                StoreContent& content,
                                                store::StoreIdentity& identity,
                                                std::shared_ptr<const std::string>& text) {
    const auto giveUpAt = std::chrono::steady_clock::now() + unreadablePatience_;
    constexpr std::chrono::milliseconds kLookAgain{250};
    for (;;) {
        std::string plain;
        const store::VersionRead read = store::readStoreVersion(other, plain, identity);
        if (read == store::VersionRead::Missing)
            return OtherVersion::Missing;
        // A link or a folder does not turn into a store by waiting.
        if (read == store::VersionRead::NotAFile)
            return OtherVersion::NoStore;
        if (read == store::VersionRead::Read) {
            const platform::IniDocument document(std::move(plain));
            if (readStoreContent(document, content, true) == StoreReading::Store) {
                text = document.sharedText();
                return OtherVersion::Store;
            }
        }
        if (std::chrono::steady_clock::now() >= giveUpAt)
            return OtherVersion::NoStore;
        if (pause_)
            pause_(kLookAgain);
        else
            std::this_thread::sleep_for(kLookAgain);
    }
}

bool Session::commitAgain() {
    if (!store_.commit() || waitForCommit() != CommitResult::Completed)
        return false;
    adoptedUncommitted_ = false;
    storeLacksSession_ = false;
    rememberCommit(reference_);
    return true;
}

MergeReport Session::mergeFrom(const std::filesystem::path& other) {
    bool unused = false;
    return mergeInto(other, platform::IniWrites(nullptr, 0), unused);
}

MergeReport Session::mergeChangedStore() {
    finishOpen();
    // A store that vanished holds nothing to merge: the next commit, the lock or the end
    // puts the session's records back.
    if (!reference_ || saving_ ||
        platform::kindOf(store_.files().store) == platform::FileKind::Missing || storeIsAsKnown())
        return {};
    return mergeFrom(store_.files().store);
}

void Session::tell(const MergeReport& report) const {
    if (report.kind != MergeReport::Kind::NothingNew && mergeNotice_)
        mergeNotice_(report);
}

void Session::rememberStore(std::shared_ptr<const std::string> committed) {
    // The name is looked up after the read, perhaps long after (an open begun at start-up): a
    // version a sync tool renamed in meanwhile is not the one read, and is compared by its
    // text at the next look.
    const std::optional<platform::FileIdentity>& read = store_.storeFileRead();
    if (platform::identityOf(store_.files().store, knownStoreFile_) !=
            platform::IdentityLookup::Found ||
        (read && !(*read == knownStoreFile_)))
        knownStoreFile_ = {};
    knownStoreText_ = std::move(committed);
}

void Session::rememberCommit(std::shared_ptr<const std::string> committed) {
    // The name is looked up after the encryptor has ended: a version a sync tool renamed in
    // meanwhile is not this commit's file, and is compared by its text at the next look.
    const std::optional<platform::FileIdentity> written = store_.committedFile();
    if (platform::identityOf(store_.files().store, knownStoreFile_) !=
            platform::IdentityLookup::Found ||
        !written || !store::isCommittedFile(*written, knownStoreFile_))
        knownStoreFile_ = {};
    knownStoreText_ = std::move(committed);
}

bool Session::holdsAnotherVersion() {
    if (platform::kindOf(store_.files().store) == platform::FileKind::Missing || storeIsAsKnown())
        return false;
    // The failed run's own change, replaced all the same, is no other version.
    std::string plain;
    store::StoreIdentity identity;
    const bool unsaved = store::readStoreVersion(store_.files().store, plain, identity) ==
                             store::VersionRead::Read &&
                         std::find(unsavedTexts_.begin(), unsavedTexts_.end(),
                                   store::hashBytes(plain)) != unsavedTexts_.end();
    platform::wipeString(plain);
    return !unsaved;
}

bool Session::storeIsAsKnown() {
    platform::FileIdentity now;
    const platform::IdentityLookup lookup = platform::identityOf(store_.files().store, now);
    if (lookup == platform::IdentityLookup::Found && now == knownStoreFile_)
        return true;
    if (lookup == platform::IdentityLookup::Missing || !knownStoreText_)
        return false;
    // Touched, or copied back as it was: the same bytes are the same store.
    std::string plain;
    store::StoreIdentity identity;
    const bool same = store::readStoreVersion(store_.files().store, plain, identity) ==
                          store::VersionRead::Read &&
                      plain == *knownStoreText_;
    platform::wipeString(plain);
    if (same)
        knownStoreFile_ = identity.file;
    return same;
}

MergeReport Session::mergeInto(const std::filesystem::path& other, const platform::IniWrites& first,
                               bool& firstSaved) {
    finishOpen();
    MergeReport report;
    firstSaved = false;
    if (!reference_ || saving_) {
        report.kind = MergeReport::Kind::NotSaved;
        report.otherCopysRecords = true;
        return report;
    }
    const bool inStoresPlace = other.lexically_normal() == store_.files().store.lexically_normal();
    // A copy beside the store is merged into the store as it is now: one that was replaced
    // meanwhile is merged first, so that the commit writes over nothing unseen.
    if (!inStoresPlace)
        tell(mergeChangedStore());
    if (checkAndTell() == Settled::Unsound) {
        report.kind = MergeReport::Kind::NotSaved;
        return report;
    }
    // The session's records as the batch leaves them: the merge comes after it.
    StoreContent ours;
    {
        platform::IniDocument document(profile_.sharedContents());
        if (!first.empty()) {
            if (auto edit = document.edit(first))
                document.apply(std::move(*edit));
        }
        readStoreContent(document, ours, false);
    }
    // Without a batch of its own, a merge that finds nothing to take in commits nothing;
    // with one, the batch is saved whatever the other version is.
    const auto saveFirst = [&] {
        if (!first.empty())
            firstSaved = commitBatch(first);
    };
    StoreContent theirs;
    store::StoreIdentity identity;
    std::shared_ptr<const std::string> theirText;
    const OtherVersion found = readOtherVersion(other, theirs, identity, theirText);
    if (found == OtherVersion::Missing) {
        // A store that vanished gets the session's records again; a copy that went is no news.
        saveFirst();
        if (first.empty() && inStoresPlace && store_.storeVanished() && !commitAgain())
            report.kind = MergeReport::Kind::NotSaved;
        return report;
    }
    if (found == OtherVersion::NoStore || !isSameUser(ours, theirs, history())) {
        report.kind = found == OtherVersion::NoStore ? MergeReport::Kind::Unreadable
                                                     : MergeReport::Kind::NotThisUsersStore;
        if (inStoresPlace) {
            if (auto kept = platform::keepAside(other, std::time(nullptr)))
                report.keptAs = std::move(*kept);
            saveFirst();
            if (first.empty() && !commitAgain())
                report.kind = MergeReport::Kind::NotSaved;
        } else {
            saveFirst();
        }
        return report;
    }
    if (std::find(unsavedTexts_.begin(), unsavedTexts_.end(), store::hashBytes(*theirText)) !=
        unsavedTexts_.end()) {
        // This session's own change that the user was told failed: the session's records go
        // back in its place, and the change is not taken in.
        saveFirst();
        if (first.empty() && inStoresPlace && !commitAgain())
            report.kind = MergeReport::Kind::NotSaved;
        return report;
    }
    MergePlan plan = planMerge(ours, theirs, history());
    const WipedWhenGone planned{plan.writes};
    if (!plan.changesAnything()) {
        saveFirst();
        if (first.empty() && inStoresPlace) {
            // Taken as the store the session knows, so that two running copies never write
            // back and forth; where it differs from the session's records, they go back in
            // once, at the lock or the end.
            knownStoreFile_ = identity.file;
            knownStoreText_ = std::move(theirText);
            storeLacksSession_ = plan.otherLacksRecords || plan.otherLacksSettings;
        }
        return report;
    }
    // The batch's shifts, then its entries and the merge's: what the merge planned against.
    KeyWrites entries(first.entries.begin(), first.entries.end());
    entries.insert(entries.end(), plan.writes.begin(), plan.writes.end());
    const WipedWhenGone copied{entries};
    if (!commitBatch(platform::IniWrites(first.shifts, entries))) {
        // A save's own failure is told by whoever saved; the merge runs again at the next look.
        if (first.empty()) {
            report.kind = MergeReport::Kind::NotSaved;
            report.otherCopysRecords = true;
        }
        return report;
    }
    firstSaved = true;
    history().noteMerged(theirs, currentContent());
    report.kind = MergeReport::Kind::Merged;
    report.recordsIn = plan.recordsIn;
    report.recordsReplaced = plan.recordsReplaced;
    report.profileChanged = plan.profileChanged;
    report.passwordCameIn = plan.passwordCameIn;
    report.optionsChanged = plan.optionsChanged;
    return report;
}

} // namespace tessarind::records
