/*
 * Offers the store copies that a sync tool left in the folder, one at a time, and merges those the
 * user accepts. offer() and folderChanged() only ask StoreWatch for a call back when the window is
 * free; offerNow() then reads the folder afresh, and offerCopy() inspects a copy, asks, lets the
 * session merge it and removes the file once nothing in it is needed. Names in answered_ are
 * skipped for the rest of the run, while pending_ and offering_ keep requests and runs from
 * overlapping. The first offer() must come after the login, since it notes the user's name.
 */
#include "mainwin/ConflictCopies.h"

#include "forms/MessageService.h"
#include "mainwin/StoreWatch.h"
#include "platform/FileOps.h"
#include "platform/IniDocument.h"
#include "platform/SecretWipe.h"
#include "platform/SyncFolders.h"
#include "records/MergeReport.h"
#include "records/ProfileAccess.h"
#include "records/Session.h"
#include "records/StoreContent.h"
#include "store/StoreVersion.h"
#include "sync/ConflictCopyName.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace tessarind::mainwin {

namespace {

forms::Message offerToMerge(const QString& copy) {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("Tessarind found a copy of the store that a sync tool left: %1. Merge "
                           "its records in?")
                .arg(copy),
            QMessageBox::Question};
}

// The text says the copy is gone, so this is shown only after the removal.
forms::Message copyHeldNothingNew(const QString& copy) {
    return {QStringLiteral("Tessarind"),
            QStringLiteral("%1 held nothing that the store lacks. It was removed.").arg(copy),
            QMessageBox::Information};
}

forms::Message mergeOutcome(const std::string& text, bool failed) {
    return {QStringLiteral("Tessarind"), QString::fromStdString(text),
            failed ? QMessageBox::Warning : QMessageBox::Information};
}

// What the copy holds, looked at before it is offered: a store of this user (by its name at
// the login or now, as the merge compares them), of another user, or no store at all. Sync
// tools give a copy its name once it is whole, so one that is no store is not offered.
records::MergeReport::Kind lookAt(const std::filesystem::path& copy,
                                  const std::vector<std::string>& userNames) {
    using Kind = records::MergeReport::Kind;
    std::string plain;
    store::StoreIdentity identity;
    if (store::readStoreVersion(copy, plain, identity) != store::VersionRead::Read) {
        // The read may have left part of the store's plain text behind even though it failed.
        platform::wipeString(plain);
        return Kind::Unreadable;
    }
    records::StoreContent content;
    auto text = std::make_shared<std::string>(std::move(plain));
    const records::StoreReading reading = records::readStoreContent(
        platform::IniDocument{std::shared_ptr<const std::string>(text)}, content, true);
    // The document shares this string, so the wipe has to wait until readStoreContent has
    // returned; it comes before the result is tested so that both outcomes pass through it.
    platform::wipeString(*text);
    if (reading != records::StoreReading::Store)
        return Kind::Unreadable;
    const auto name = content.userName();
    // An empty name never counts as a match: the profile read falls back to "", so a copy without
    // a name would otherwise pass as this user's.
    const bool sameUser = name && !name->empty() &&
                          std::find(userNames.begin(), userNames.end(), *name) != userNames.end();
    return sameUser ? Kind::Merged : Kind::NotThisUsersStore;
}

} // namespace

ConflictCopies::ConflictCopies(records::Session& session, forms::MessageService& messages,
                               QWidget& window, StoreWatch& watch)
    : QObject(&window), session_(session), messages_(messages), window_(window), watch_(watch) {
    connect(&watch_, &StoreWatch::folderChanged, this, &ConflictCopies::folderChanged);
}

void ConflictCopies::offer() {
    if (!offeredOnce_) {
        offeredOnce_ = true;
        const auto batch = session_.profile().readBatch();
        loginName_ = session_.profile().ReadProfileValue("General", "UName", "");
    }
    if (pending_)
        return;
    // Set before the request: were the callback run at once, setting it afterwards would leave it
    // true and block each later offer.
    pending_ = true;
    watch_.whenWindowIsFree([this] {
        pending_ = false;
        offerNow();
    });
}

void ConflictCopies::folderChanged(const QStringList& names) {
    if (!offeredOnce_)
        return;
    for (const QString& name : names) {
        // An empty name counts as a possible copy. One hit is enough, because offerNow() lists the
        // folder itself.
        if (name.isEmpty() || sync::conflictCopyOfStore(name.toStdString())) {
            offer();
            return;
        }
    }
}

void ConflictCopies::offerNow() {
    // The dialogs opened from the loop below may let another callback in; it must not start a
    // second pass over the same copies.
    if (offering_)
        return;
    std::vector<std::filesystem::path> copies;
    for (const std::string& name : platform::plainFileNamesIn(session_.files().folder)) {
        if (sync::conflictCopyOfStore(name) && !answered_.contains(name))
            copies.push_back(session_.files().folder / name);
    }
    // Sorted by path, so the order of the questions does not hang on how the folder is listed.
    std::sort(copies.begin(), copies.end());
    offering_ = true;
    for (const std::filesystem::path& copy : copies) {
        if (!watch_.windowIsFree()) {
            // A dialog opened meanwhile (or the program locked): the rest waits for it.
            offering_ = false;
            // offering_ is cleared first because offerNow() returns at once while it is set. The
            // rest of this list is dropped and found again in the folder, without the copies
            // answered so far.
            offer();
            return;
        }
        offerCopy(copy);
    }
    offering_ = false;
}

void ConflictCopies::offerCopy(const std::filesystem::path& copy) {
    const std::string name = copy.filename().string();
    const QString shown = QString::fromStdString(name);
    std::vector<std::string> userNames{loginName_};
    {
        const auto batch = session_.profile().readBatch();
        userNames.push_back(session_.profile().ReadProfileValue("General", "UName", ""));
    }
    // Merged from lookAt() means only that the copy may be offered; nothing has been merged yet.
    // Other kinds are reported without a question.
    if (const auto kind = lookAt(copy, userNames); kind != records::MergeReport::Kind::Merged) {
        // Noted before the message opens, so a folder change meanwhile does not bring the same
        // copy up again.
        answered_.insert(name);
        records::MergeReport notMerged;
        notMerged.kind = kind;
        messages_.tell(&window_, mergeOutcome(records::mergeMessage(notMerged, copy), true));
        return;
    }
    if (!messages_.ask(&window_, offerToMerge(shown))) {
        answered_.insert(name);
        return;
    }
    // The session gets the path, not what lookAt() read. The file may have changed while the
    // question was open, so the kinds ruled out above are handled again below.
    const records::MergeReport report = session_.mergeFrom(copy);
    using Kind = records::MergeReport::Kind;
    switch (report.kind) {
    case Kind::Merged:
        // The file goes only after the merge has succeeded. Its name stays out of answered_, so a
        // later copy under the same name is offered too.
        platform::removeFile(copy);
        emit recordsMerged(report);
        messages_.tell(&window_, mergeOutcome(records::mergeMessage(report, copy), false));
        break;
    case Kind::NothingNew:
        platform::removeFile(copy);
        messages_.tell(&window_, copyHeldNothingNew(shown));
        break;
    case Kind::NotThisUsersStore:
    case Kind::Unreadable:
        answered_.insert(name);
        messages_.tell(&window_, mergeOutcome(records::mergeMessage(report, copy), true));
        break;
    case Kind::NotSaved:
        // Offered again at the next start.
        answered_.insert(name);
        messages_.tell(&window_, mergeOutcome(records::mergeMessage(report, copy), true));
        break;
    }
}

} // namespace tessarind::mainwin
