#pragma once

#include "identity/PasswordDigest.h"
#include "mainwin/KeptDialog.h"
#include "mainwin/MainServices.h"
#include "mainwin/RecordCopy.h"
#include "records/Categories.h"
#include "records/Session.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QDialog;
class QMenu;

namespace tessarind::records {
struct CategoryDescription;
}

namespace tessarind::recorddialogs {
class RecordCommands;
}

namespace tessarind::forms {
class RecordGrid;
}

namespace tessarind::clipboard {
class SecretClipboard;
}

namespace tessarind::mainwin {

class AutoType;
class ConflictCopies;
class CopyCommands;
class CopyFieldMenu;
class CsvCommands;
class EndingMessages;
class InputIdleTimer;
class RecordTabs;
class StoreWatch;
class SyncWarning;

using forms::RecordGrid;

// The main window: loading it starts the program (it opens the store, reads the user, fills
// the web-site grid and hands over to the first-run or login form), and unloading it ends
// the program (it closes the store). Between the two its body (RecordTabs) shows the
// records of the three categories on a tab strip, one grid per category; the window keeps
// the menus, decides which commands are enabled, routes them and runs the lock.
//
// The window owns the session of its program folder; the dialogs it opens save their
// changes through session().
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(const std::filesystem::path& programFolder, MainServices services = {},
                  QWidget* parent = nullptr);
    ~Main() override;

    // The start-up sequence; runs once. Any failure shows one message and ends the program.
    void Form_Load();
    // Closes the store and ends the program (programEnded()); never asks anything. Runs
    // once; every way out goes through it.
    void Form_Unload();
    // Menu File, Exit.
    void Exit_Click();
    // A termination signal (logout, Ctrl+C): ends the program the normal way, but asks and
    // shows nothing more, closes the message boxes that are open, and waits for a stalled
    // save and the close together at most the services' leavePatience (a save that ends in
    // that time is kept). What went wrong goes to standard error (and, where a change may be
    // lost, to the next start).
    void terminationRequested();

    // What asks for a lock. None waits for a window or asks: a dialog holding typed text is
    // closed, and opens again with the text of its plain boxes after the unlock.
    enum class LockCause { Command, Idle, Session };
    // Menu File, Lock.
    void Lock_Click();
    // Locks once the running commit has ended: keeps the typed text of an open dialog's
    // plain boxes, clears our clipboard, closes every window over this one, deletes the
    // working copy, empties the grids and shows the login form.
    // Nothing happens before the user has logged in, or while locked.
    void lockRequested(LockCause cause);
    bool isLocked() const { return locked_; }
    // Reads the idle-lock time from the options again and counts it from now.
    void applyLockOptions();

    // The body's fill, under the names the tests and the other windows use: finds the
    // category of the selected tab and fills its grid.
    void TabStrip1_Click();
    // Shows the category's frame, makes it current and rebuilds its grid from the working
    // copy. A malformed record count is a failure: one message, then the program ends.
    void FillCategoryGrid(const records::CategoryDescription& category);

    // The record commands of the Account menu: each opens the current category's dialog.
    void cmdNewEntry_Click();
    void ChangeEnt_Click();
    void DeleteEntry_Click();
    // Opens the selected web-site record's address with the desktop's default handler.
    void LaunchSite_Click();

    // Type user name and password: the current category's selected record, typed into the
    // window the user was in before.
    void TypeUserPass_Click();
    // Brings the login form to the front while locked.
    void showLoginForm();

    // Ctrl+F: shows the filter box over the current category's grid and gives it the
    // keyboard; each key in it filters the grid.
    void Search_Click();

    // The dialog of a record command while it is open, or null.
    QDialog* openRecordDialog() const;

    RecordGrid& grid(const records::CategoryDescription& category) const;
    // The grid of the category that ValforNewDelete names, or null.
    RecordGrid* currentGrid() const;

    records::Session& session() { return session_; }
    const records::ProfileAccess& profile() const { return session_.profile(); }

    bool hasEnded() const { return ended_; }
    // 0 after a normal end; 1 after a failed start, a second start, a change that could not
    // be saved, or a file that could not be cleaned up.
    int exitCode() const { return exitCode_; }

    // Named state of the window, never shown; other windows read and write it.
    QString txtFilename = QStringLiteral("txtFilename");
    QString txtApplication = QStringLiteral("txtApplication");
    QString txtKey = QStringLiteral("txtKey");
    QString txtValue = QStringLiteral("txtValue");
    QString txtKey2 = QStringLiteral("txtKey2");
    QString txtValue2 = QStringLiteral("0");
    QString ValforNewDelete = QStringLiteral("1");
    QString GrName = QStringLiteral("Text1");
    QString GPath = QStringLiteral("Text1");
    QString ItPa = QStringLiteral("Text1");
    QString ItNa = QStringLiteral("Text1");
    QString Label4 = QStringLiteral("Label4");

signals:
    // The program is over: the store is closed. main() quits the application on it.
    void programEnded();
    // The options dialog saved the user's options: whoever uses one reads it afresh
    // (records::readOptions).
    void optionsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // Help, the maker's site, the program group and the About box.
    void connectDesktopCommands();
    void buildBody();
    QAction* addMenuAction(QMenu* menu, const char* name, const QString& caption,
                           const QKeySequence& shortcut = {});
    // The copy commands, and the grids' context menu.
    void buildCopyCommands();

    // Which record commands are enabled, the one place that decides: updateActions() applies
    // the current tab's state, which the commands' own rules set. A fill (or a filter) sets
    // Change, Delete and Launch site by the records shown, Launch site only for web sites;
    // an add enables Delete, and Change and Launch site where its category says; a delete
    // leaves them. The copy commands follow the records shown, each where the category has
    // its field; the context menu's Open address is enabled whenever Launch site is.
    struct RecordCommandsState {
        bool change = true;
        bool remove = true;
        bool launchSite = true;
    };
    void fillStarted(const records::CategoryDescription& category);
    void recordsShown();
    void recordAdded(const records::CategoryDescription& category);
    void updateActions();
    // Whether the category's grid still shows the session's records; otherwise the user is
    // told and the grid filled again.
    bool recordsStillShown(const records::CategoryDescription& category);

    bool startUp();
    void failure();
    // Waits for the start's working copy to be written (the login form shows meanwhile);
    // false, with the failed start reported and the program ending, when it was not.
    bool workingCopyWritten();
    // What an earlier run could not say or tidy: its working copy, a change it may have lost.
    void tellWhatTheLastRunLeft();
    // Says what the store's close could not do (and whether the last change was lost):
    // in a message, or after a termination signal on standard error and to the next start.
    void reportClose(bool saved);
    void tell(const forms::Message& message);
    std::string read(std::string_view section, std::string_view key, std::string_view fallback);

    void setCaption(const QString& userName);
    void showIdentityForm(QDialog* form);
    void identityConfirmed();
    void fillWebGridIfPending();
    void chgUsrProf_Click();
    void ShowOptions_Click();

    // The idle timer, the opening texts and the session's lock signal.
    void setUpLocking();
    // The steps of a lock; false when it did not happen.
    bool lockRecords();
    void emptyGrids();
    void clearOurClipboard();
    // A dialog with a typed change, kept at the lock, and opened again after the unlock: a
    // change dialog on the same record where it still is, else an add dialog with the text.
    void keepTypedDialog(QWidget& window);
    void dropKeptDialog();
    void reopenKeptDialog();
    void showLockedLogin();
    void unlockConfirmed();

    records::Session session_;
    MainServices services_;
    std::unique_ptr<EndingMessages> endingMessages_;
    forms::MessageService& messages_;
    // The warning before the plain text leaves the machine through a sync tool.
    std::unique_ptr<SyncWarning> syncWarning_;
    // The copies of the store that a sync tool left, offered for merging.
    ConflictCopies* conflictCopies_ = nullptr;
    recorddialogs::RecordCommands* records_ = nullptr;
    CsvCommands* csv_ = nullptr;

    RecordTabs* tabs_ = nullptr;
    RecordCommandsState commands_;
    QMenu* gridMenu_ = nullptr;
    CopyFieldMenu* CopyField_ = nullptr;
    CopyCommands* copies_ = nullptr;
    // Merges a store replaced under the session once no dialog is open.
    StoreWatch* storeWatch_ = nullptr;
    clipboard::SecretClipboard* clipboard_ = nullptr;

    QAction* Lock_ = nullptr;
    QAction* ImportCsv_ = nullptr;
    QAction* ExportCsv_ = nullptr;
    QAction* Exit_ = nullptr;
    QAction* cmdNewEntry_ = nullptr;
    QAction* ChangeEnt_ = nullptr;
    QAction* DeleteEntry_ = nullptr;
    QAction* TypeUserPass_ = nullptr;
    AutoType* autoType_ = nullptr;
    QAction* CopyUserName_ = nullptr;
    QAction* CopyPassword_ = nullptr;
    QAction* OpenAddress_ = nullptr;
    QAction* chgUsrProf_ = nullptr;
    QAction* LaunchSite_ = nullptr;
    QAction* ShowPasswords_ = nullptr;
    QAction* MGroup_ = nullptr;
    QAction* ShowOptions_ = nullptr;
    QAction* Help_ = nullptr;
    QAction* VCSite_ = nullptr;
    QAction* About_ = nullptr;
    QAction* Search_ = nullptr;

    // The first-run or login form while it is open, the user profile and the options dialog.
    QPointer<QDialog> identityForm_;
    QPointer<QDialog> userProfileForm_;
    QPointer<QDialog> optionsForm_;
    bool identityDone_ = false;
    // The start-up fill of the web-site grid, until the login or first-run form has painted.
    bool webFillPending_ = false;

    // Locking: the idle time, the opening texts of every window (to tell a typed change) and,
    // while locked, what the login needs: the name and the password's digest.
    InputIdleTimer* idleTimer_ = nullptr;
    bool locked_ = false;
    bool locking_ = false;
    QString lockedName_;
    std::optional<identity::PasswordDigest> lockedPassword_;
    std::optional<KeptDialog> kept_;

    bool loaded_ = false;
    bool ended_ = false;
    bool terminating_ = false;
    // After a termination signal: when the program stops waiting for a stalled save.
    QDeadlineTimer leaveBy_;
    // A save was given up because the program was ending.
    bool changeGivenUpAtEnd_ = false;
    bool leftBehindTold_ = false;
    int exitCode_ = 0;
};

} // namespace tessarind::mainwin
