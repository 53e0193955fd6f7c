// The main window's lock: by command, after idle time and with the desktop session, and the
// login that ends it.
#include "clipboard/SecretClipboard.h"
#include "forms/MessageService.h"
#include "forms/OpenWindows.h"
#include "forms/PlainBoxTexts.h"
#include "forms/RecordGrid.h"
#include "forms/TypedChange.h"
#include "forms/WipedText.h"
#include "identity/Identify.h"
#include "mainwin/AutoType.h"
#include "mainwin/InputIdleTimer.h"
#include "mainwin/KeptDialog.h"
#include "mainwin/LockMessages.h"
#include "mainwin/MainWindow.h"
#include "mainwin/RecordTabs.h"
#include "platform/SecretWipe.h"
#include "recorddialogs/RecordCommands.h"
#include "recorddialogs/RecordDialog.h"
#include "records/Categories.h"
#include "records/CellTexts.h"
#include "records/Options.h"
#include "records/UserSection.h"

#include <QAction>
#include <QDialog>
#include <QTimer>

#include <string>
#include <utility>

namespace tessarind::mainwin {

namespace {

// How soon a lock asked for during a save looks again; the save's wait is short.
constexpr int kSaveRetryMs = 20;

} // namespace

void Main::setUpLocking() {
    idleTimer_ = new InputIdleTimer(this);
    connect(idleTimer_, &InputIdleTimer::idle, this, [this] { lockRequested(LockCause::Idle); });
    // Every window of this one remembers its texts as it opens, to tell a typed change. The
    // lock's key works in each dialog too: this window is disabled while one is open.
    new forms::OpeningTextsRecorder(*this, [this](QWidget& window) {
        if (qobject_cast<QDialog*>(&window) != nullptr && !window.actions().contains(Lock_))
            window.addAction(Lock_);
    });
    connect(services_.sessionLock.get(), &platform::SessionLockWatcher::sessionLocked, this,
            [this] { lockRequested(LockCause::Session); });
    // New options take effect at once: the idle time counts anew by its new length, and the
    // session's next lock signal is weighed by the new LockWithSession (read as it comes).
    connect(this, &Main::optionsChanged, this, &Main::applyLockOptions);
}

void Main::Lock_Click() {
    lockRequested(LockCause::Command);
}

void Main::applyLockOptions() {
    if (!identityDone_ || locked_ || ended_)
        return;
    const records::Options options = records::readOptions(profile());
    idleTimer_->start(options.idleLockMinutes * services_.idleLockMinute);
}

void Main::lockRequested(LockCause cause) {
    // Before the first login there is nothing to lock away from anyone.
    if (!identityDone_ || locked_ || locking_ || ended_)
        return;
    if (session_.isSaving()) {
        // A lock waits for the running commit; the save's window closes once it is over.
        QTimer::singleShot(kSaveRetryMs, this, [this, cause] { lockRequested(cause); });
        return;
    }
    if (cause == LockCause::Session && !records::readOptions(profile()).lockWithSession)
        return;
    locking_ = true;
    const bool locked = lockRecords();
    locking_ = false;
    // Not locked after all: the idle time counts again from now.
    if (!locked)
        applyLockOptions();
}

bool Main::lockRecords() {
    // No lock waits for a window or asks about it: what was typed into the plain boxes of
    // our own dialogs is kept in memory and given back after the unlock.
    std::vector<QPointer<QWidget>> windows = forms::openWindowsOf(*this);
    for (const QPointer<QWidget>& window : windows) {
        if (window && forms::hasTypedChange(*window))
            keepTypedDialog(*window);
    }

    // What the login needs, taken before the working copy goes.
    {
        const auto batch = profile().readBatch();
        lockedName_ =
            QString::fromStdString(read(records::kGeneralSection, records::kUserNameKey, ""));
        std::string password = read(records::kGeneralSection, records::kPasswordKey, "");
        QString typable = QString::fromStdString(password);
        platform::wipeString(password);
        lockedPassword_.emplace(typable);
        forms::wipeText(typable);
    }
    if (!session_.lock()) {
        lockedPassword_.reset();
        dropKeptDialog();
        tell(lockFailure());
        return false;
    }
    clearOurClipboard();
    for (const QPointer<QWidget>& window : windows) {
        if (!window)
            continue;
        forms::wipePasswordBoxes(*window);
        forms::closeWindow(*window);
    }
    autoType_->locked();
    emptyGrids();
    // Whoever logs in again sees the passwords masked, as after a start.
    ShowPasswords_->setChecked(false);
    idleTimer_->stop();
    locked_ = true;
    setEnabled(false);
    hide();
    showLockedLogin();
    return true;
}

void Main::keepTypedDialog(QWidget& window) {
    KeptDialog kept;
    if (auto* dialog = qobject_cast<recorddialogs::RecordDialog*>(&window)) {
        kept.category = records::categoryIndex(dialog->category());
        if (dialog->purpose() == recorddialogs::RecordDialog::Purpose::Change) {
            kept.kind = KeptDialog::Kind::ChangeRecord;
            kept.record = dialog->ValofN.toInt();
            kept.recordDigest.emplace(digestOfRecord(profile(), dialog->category(), kept.record));
        }
    } else if (&window == userProfileForm_.data()) {
        kept.kind = KeptDialog::Kind::UserProfile;
    } else if (&window == optionsForm_.data()) {
        kept.kind = KeptDialog::Kind::Options;
    } else {
        // Nothing else of ours holds typed text: there is nothing to give back.
        return;
    }
    kept.texts = forms::plainBoxTextsOf(window);
    dropKeptDialog();
    kept_ = std::move(kept);
}

void Main::dropKeptDialog() {
    if (kept_)
        forms::wipePlainBoxTexts(kept_->texts);
    kept_.reset();
}

void Main::reopenKeptDialog() {
    if (!kept_)
        return;
    KeptDialog kept = std::move(*kept_);
    kept_.reset();
    QDialog* reopened = nullptr;
    const records::CategoryDescription& category = records::categories()[kept.category];
    switch (kept.kind) {
    case KeptDialog::Kind::AddRecord:
        records_->newEntry(category);
        reopened = records_->openDialog();
        break;
    case KeptDialog::Kind::ChangeRecord: {
        const std::optional<int> count = session_.recordCount(category);
        const std::optional<int> record =
            count ? findKeptRecord(profile(), kept, *count) : std::nullopt;
        if (record) {
            grid(category).setCurrentRow(*record);
            records_->changeEntry(category);
            reopened = records_->openDialog();
            break;
        }
        // The record went while locked (another program changed the store): what was typed
        // is not lost, but offered as a new record, for the user to add or drop.
        tell(changedRecordGone());
        forms::PlainBoxTexts added = asAddDialogTexts(category, kept.texts);
        forms::wipePlainBoxTexts(kept.texts);
        kept.texts = std::move(added);
        records_->newEntry(category);
        reopened = records_->openDialog();
        break;
    }
    case KeptDialog::Kind::UserProfile:
        chgUsrProf_Click();
        reopened = userProfileForm_;
        break;
    case KeptDialog::Kind::Options:
        ShowOptions_Click();
        reopened = optionsForm_;
        break;
    }
    if (reopened != nullptr)
        forms::restorePlainBoxTexts(*reopened, kept.texts);
    forms::wipePlainBoxTexts(kept.texts);
}

void Main::clearOurClipboard() {
    // Only our own copy: whatever the user copied since stays.
    clipboard_->clearIfOurs();
}

void Main::emptyGrids() {
    tabs_->emptyGrids();
    recordsShown();
}

void Main::showLockedLogin() {
    auto* form = new identity::Identify(lockedName_, *lockedPassword_, this);
    connect(form, &identity::Identify::loggedIn, this, &Main::unlockConfirmed);
    connect(form, &identity::Identify::exitRequested, this, &Main::Form_Unload);
    showIdentityForm(form);
}

void Main::unlockConfirmed() {
    // The form that closes now ends nothing.
    identityDone_ = true;
    if (identityForm_)
        identityForm_->deleteLater();
    identityForm_ = nullptr;
    if (!session_.unlock()) {
        // The store is gone or unreadable: the records stay locked away, and the user can
        // put the store back and log in again.
        tell(unlockFailure());
        showLockedLogin();
        return;
    }
    locked_ = false;
    lockedPassword_.reset();
    // The tab that was shown is filled afresh from the new working copy.
    TabStrip1_Click();
    if (ended_)
        return;
    setEnabled(true);
    show();
    raise();
    activateWindow();
    tabs_->focusCurrentGrid();
    applyLockOptions();
    // The dialog the lock closed comes back with what was typed into it.
    reopenKeptDialog();
    autoType_->unlocked();
}

void Main::showLoginForm() {
    if (!locked_ || !identityForm_)
        return;
    showNormal();
    identityForm_->raise();
    identityForm_->activateWindow();
}

} // namespace tessarind::mainwin
