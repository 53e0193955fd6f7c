/*
 * Carries a write command from login to close on one records::Session. logInAndOpen runs the login
 * and the caller's extra input, then open checks the store step by step and stops at the first
 * fault. Both save overloads go through saveWith, which first asks mayChange whether an end was
 * requested. close ends the session and may turn a good result into a failure; the destructor
 * calls it when nobody has yet.
 */
#include "cli/WriteSession.h"

#include "cli/Login.h"
#include "cli/Messages.h"
#include "platform/FileOps.h"
#include "platform/TerminationSignals.h"
#include "records/Categories.h"
#include "records/RecordCount.h"

namespace tessarind::cli {

WriteSession::WriteSession(const std::filesystem::path& folder) : session_(folder) {}

// Also covers a failed login or `afterLogin`, since logInAndOpen returns from those without
// closing. Passing kFailed keeps close from adding the save failure message; faults that the close
// finds are still told.
WriteSession::~WriteSession() {
    if (!closed_)
        close(kFailed);
}

// The flag latches: once a request has been taken, later calls answer true even if the descriptor
// has nothing more to give. Until open sets the descriptor it is -1 and is not read.
bool WriteSession::endRequested() {
    if (terminationFd_ >= 0 && platform::takeTerminationRequests(terminationFd_))
        endRequested_ = true;
    return endRequested_;
}

ExitCode WriteSession::open(std::string_view password) {
    // The open would create a missing store empty: a folder the main program has never set
    // up stays as it is.
    if (platform::kindOf(session_.files().store) == platform::FileKind::Missing) {
        tell(kNoUser);
        return kFailed;
    }
    // From here on a request to end waits for this command to close the store.
    terminationFd_ = platform::routeTerminationSignalsToDescriptor();
    switch (session_.open()) {
    case store::OpenOutcome::Opened:
        break;
    case store::OpenOutcome::AlreadyRunning:
        tell(kAlreadyRunning);
        return kFailed;
    case store::OpenOutcome::UnsafeFile:
        tell(unsafeFile(session_.unsafeFile().string()));
        return kFailed;
    case store::OpenOutcome::UntrustedFile:
        tell(untrustedFile(session_.untrustedFile().file.string(), session_.untrustedFile().mend));
        return kFailed;
    case store::OpenOutcome::ModesNotKept:
        tell(modesNotKept(session_.files().folder.string()));
        return kFailed;
    case store::OpenOutcome::Failed:
        tell(kStoreNotOpened);
        return kFailed;
    }
    if (session_.foundWorkingCopyLeftBehind())
        tell(workingCopyLeftBehindRemoved(session_.workingCopyPath().string()));
    if (!session_.profile().storedValue("General", "UName")) {
        tell(kNoUser);
        return kFailed;
    }
    // The store may have changed since it was read for the login.
    if (!isUsersPassword(session_.profile(), password)) {
        tell(kWrongPassword);
        return kFailed;
    }
    for (const records::CategoryDescription& category : records::categories()) {
        if (!records::readRecordCount(session_.profile(), category)) {
            tell(kMalformedStore);
            return kFailed;
        }
    }
    return kDone;
}

ExitCode WriteSession::logInAndOpen(bool passwordStdin, const std::function<bool()>& afterLogin) {
    Login login;
    if (const ExitCode failed = logInToWrite(session_.files().folder, passwordStdin, login))
        return failed;
    if (afterLogin && !afterLogin())
        return kFailed;
    // A failed open returns without closing the session, so that is done here; close hands the
    // same failure code back.
    if (const ExitCode failed = open(login.password))
        return close(failed);
    return kDone;
}

ExitCode WriteSession::mayChange() {
    if (endRequested()) {
        tell(kEndedBeforeSave);
        return kFailed;
    }
    return kDone;
}

ExitCode WriteSession::save(const platform::IniWrites& writes) {
    return saveWith([this, &writes] { return session_.save(writes); });
}

ExitCode WriteSession::save(const platform::IniAppend& batch,
                            std::span<const records::AppendedRecord> appended) {
    return saveWith([this, &batch, appended] { return session_.save(batch, appended); });
}

ExitCode WriteSession::saveWith(const std::function<bool()>& saved) {
    // Asked before `saved` runs, so a request that arrives during the save does not change this
    // call's result.
    if (const ExitCode ended = mayChange())
        return ended;
    if (!saved()) {
        tell(kSaveFailure);
        return kFailed;
    }
    return kDone;
}

ExitCode WriteSession::close(ExitCode result) {
    closed_ = true;
    const bool closed = session_.close();
    const store::Store::CloseFaults& faults = session_.closeFaults();
    for (const std::filesystem::path& left : faults.plainFilesLeft)
        tell(workingCopyLeftOnDisk(left.string()));
    if (faults.encryptorNotParked)
        tell(encryptorNotParked(session_.files().runningEncryptor.string(),
                                session_.files().parkedEncryptor.filename().string()));
    // Only kDone is turned into kFailed. A command that had already failed keeps its own code,
    // without a second message about the save.
    if (!closed && result == kDone) {
        tell(kSaveFailure);
        return kFailed;
    }
    return result;
}

} // namespace tessarind::cli
