#include "mainwin/MainWindow.h"

#include "clipboard/SecretClipboard.h"
#include "desktop/AboutBox.h"
#include "desktop/GroupEntries.h"
#include "desktop/HelpCommand.h"
#include "desktop/HyperDec.h"
#include "desktop/ProgramIcon.h"
#include "forms/RecordGrid.h"
#include "forms/SaveWait.h"
#include "forms/StoredText.h"
#include "forms/Twips.h"
#include "forms/WindowChain.h"
#include "forms/WipedText.h"
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "mainwin/AutoType.h"
#include "mainwin/ConflictCopies.h"
#include "mainwin/CopyCommands.h"
#include "mainwin/CopyFieldMenu.h"
#include "mainwin/CsvCommands.h"
#include "mainwin/EndingMessages.h"
#include "mainwin/RecordTabs.h"
#include "mainwin/StartUpFailure.h"
#include "mainwin/StoreWatch.h"
#include "mainwin/SyncStartUp.h"
#include "optionsdialog/OptionsDialog.h"
#include "platform/qt/DesktopFileChooser.h"
#include "recorddialogs/RecordCommands.h"
#include "recorddialogs/RecordsAsShown.h"
#include "records/Categories.h"
#include "records/Options.h"
#include "records/UserSection.h"
#include "records/Utf8.h"
#include "store/NextStartNotice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace tessarind::mainwin {

namespace {

using records::CategoryDescription;

// The window's measures, in twips.
constexpr int kWindowWidth = 8400;
constexpr int kWindowHeight = 6200;

QString caption(const QString& userName) {
    return QStringLiteral("Tessarind | ") + userName;
}

} // namespace

Main::Main(const std::filesystem::path& programFolder, MainServices services, QWidget* parent)
    : QMainWindow(parent), session_(programFolder), services_(std::move(services)),
      endingMessages_(std::make_unique<EndingMessages>(services_.messages)),
      messages_(*endingMessages_),
      syncWarning_(std::make_unique<SyncWarning>(programFolder, messages_)) {
    setObjectName(QStringLiteral("Main"));
    session_.setClosePatience(services_.closePatience);
    // A fixed border with a title, a system menu and a close box; no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(caption(QString()));
    setWindowIcon(desktop::programIcon());
    records_ = new recorddialogs::RecordCommands(
        session_, messages_, *this,
        [this](const CategoryDescription& category) -> RecordGrid& { return grid(category); });
    connect(records_, &recorddialogs::RecordCommands::recordAdded, this, &Main::recordAdded);
    connect(records_, &recorddialogs::RecordCommands::malformedStore, this, &Main::failure);
    connect(records_, &recorddialogs::RecordCommands::recordsChangedElsewhere, this,
            &Main::FillCategoryGrid);
    clipboard_ = new clipboard::SecretClipboard(QGuiApplication::clipboard(),
                                                services_.clipboardSecond, this);
    if (!services_.files)
        services_.files = platform::desktopFileChooser(*this);
    csv_ = new CsvCommands(session_, messages_, *services_.files, *this);
    connect(csv_, &CsvCommands::malformedStore, this, &Main::failure);
    // The current category's grid shows the new records; the others are filled when chosen.
    connect(csv_, &CsvCommands::recordsImported, this, &Main::TabStrip1_Click);
    autoType_ = new AutoType(*this, messages_, services_.keyboard);
    buildMenus();
    buildBody();
    buildCopyCommands();
    connect(autoType_, &AutoType::availabilityChanged, this, &Main::updateActions);
    connect(this, &Main::optionsChanged, autoType_, &AutoType::applyOptions);
    setFixedSize(forms::twipsToPixels(kWindowWidth), forms::twipsToPixels(kWindowHeight));

    // A save waits for its commit without freezing the windows; a slow one can be given up.
    session_.setCommitWait([this](const std::function<bool()>& ended) {
        QWidget* active = QApplication::activeWindow();
        const bool waited = forms::waitWhileSaving(
            active != nullptr ? active : this, messages_, ended, services_.saveWaitLimit, [this] {
                if (!terminating_)
                    return forms::Leaving::No;
                return leaveBy_.hasExpired() ? forms::Leaving::NoLonger : forms::Leaving::WaitOn;
            });
        if (!waited && terminating_)
            changeGivenUpAtEnd_ = true;
        return waited;
    });
    session_.setWorkingCopyRestoredNotice([this] { tell(forms::workingCopyRestored()); });
    session_.setWorkingCopyNotWrittenNotice(
        [this](bool occupied) { tell(forms::workingCopyNotWritten(occupied)); });
    setUpLocking();
    storeWatch_ = new StoreWatch(*this, session_, messages_, this);
    connect(storeWatch_, &StoreWatch::recordsMerged, this,
            [this](const records::MergeReport& report) {
                // A user renamed on the other machine: the caption names the user as the store
                // does.
                if (report.profileChanged) {
                    const auto batch = session_.profile().readBatch();
                    txtValue = QString::fromStdString(
                        read(records::kGeneralSection, records::kUserNameKey, ""));
                    setCaption(txtValue);
                }
                TabStrip1_Click();
                applyLockOptions();
                emit optionsChanged();
            });
    conflictCopies_ = new ConflictCopies(session_, messages_, *this, *storeWatch_);
    connect(conflictCopies_, &ConflictCopies::recordsMerged, storeWatch_,
            &StoreWatch::recordsMerged);
}

Main::~Main() {
    // The dialogs are windows of their own until they are deleted; the store closes itself.
    delete identityForm_.data();
    delete userProfileForm_.data();
    delete optionsForm_.data();
    delete openRecordDialog();
}

QAction* Main::addMenuAction(QMenu* menu, const char* name, const QString& caption,
                             const QKeySequence& shortcut) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

void Main::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File"));
    Lock_ = addMenuAction(file, "Lock", QStringLiteral("&Lock"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    // The lock's key works in every window of the program (each dialog takes the action as
    // it opens, since this window is disabled meanwhile).
    Lock_->setShortcutContext(Qt::ApplicationShortcut);
    ImportCsv_ = addMenuAction(file, "ImportCsv", QStringLiteral("&Import..."));
    ExportCsv_ = addMenuAction(file, "ExportCsv", QStringLiteral("&Export..."));
    Exit_ = addMenuAction(file, "Exit", QStringLiteral("E&xit"));

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Account"));
    options->setObjectName(QStringLiteral("Options"));
    cmdNewEntry_ = addMenuAction(options, "cmdNewEntry", QStringLiteral("&New"),
                                 QKeySequence(Qt::CTRL | Qt::Key_N));
    ChangeEnt_ = addMenuAction(options, "ChangeEnt", QStringLiteral("&Change"),
                               QKeySequence(Qt::CTRL | Qt::Key_C));
    DeleteEntry_ = addMenuAction(options, "DeleteEntry", QStringLiteral("&Delete"),
                                 QKeySequence(Qt::Key_Delete));
    CopyUserName_ = addMenuAction(options, "CopyUserName", QStringLiteral("Copy &user name"),
                                  QKeySequence(Qt::CTRL | Qt::Key_B));
    CopyPassword_ = addMenuAction(options, "CopyPassword", QStringLiteral("Copy pass&word"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    CopyField_ = new CopyFieldMenu(options);
    options->addMenu(CopyField_);
    TypeUserPass_ =
        addMenuAction(options, "TypeUserPass", QStringLiteral("&Type user name and password"),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));

    QMenu* utils = menuBar()->addMenu(QStringLiteral("&Utilities"));
    utils->setObjectName(QStringLiteral("Utils"));
    chgUsrProf_ = addMenuAction(utils, "chgUsrProf", QStringLiteral("&Change user profile"),
                                QKeySequence(Qt::CTRL | Qt::Key_U));
    utils->addSeparator()->setObjectName(QStringLiteral("Sep2"));
    LaunchSite_ = addMenuAction(utils, "LaunchSite", QStringLiteral("&Launch site"),
                                QKeySequence(Qt::CTRL | Qt::Key_L));
    ShowPasswords_ = addMenuAction(utils, "ShowPasswords", QStringLiteral("Show &passwords"),
                                   QKeySequence(Qt::CTRL | Qt::Key_H));
    ShowPasswords_->setCheckable(true);
    // The desktop's key for preferences: a letter would take one of the search box's keys.
    ShowOptions_ = addMenuAction(utils, "ShowOptions", QStringLiteral("&Options..."),
                                 QKeySequence(Qt::CTRL | Qt::Key_Comma));
    utils->addSeparator()->setObjectName(QStringLiteral("Sep7"));
    MGroup_ = addMenuAction(utils, "MGroup", QStringLiteral("&Make program group and items"),
                            QKeySequence(Qt::CTRL | Qt::Key_P));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMain"));
    Help_ = addMenuAction(help, "Help", QStringLiteral("&Help"), QKeySequence(Qt::Key_F1));
    help->addSeparator()->setObjectName(QStringLiteral("Sep6"));
    VCSite_ = addMenuAction(help, "VCSite", QStringLiteral("Visit &Marrowind Software's site"));
    help->addSeparator()->setObjectName(QStringLiteral("Sep5"));
    About_ = addMenuAction(help, "About", QStringLiteral("&About"));

    // A window command of its own: no menu names it.
    Search_ = new QAction(this);
    Search_->setObjectName(QStringLiteral("Search"));
    Search_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(Search_);

    connect(Lock_, &QAction::triggered, this, &Main::Lock_Click);
    connect(ImportCsv_, &QAction::triggered, csv_, &CsvCommands::importRecords);
    connect(ExportCsv_, &QAction::triggered, csv_, &CsvCommands::exportRecords);
    connect(Exit_, &QAction::triggered, this, &Main::Exit_Click);
    connect(Search_, &QAction::triggered, this, &Main::Search_Click);
    connect(cmdNewEntry_, &QAction::triggered, this, &Main::cmdNewEntry_Click);
    connect(ChangeEnt_, &QAction::triggered, this, &Main::ChangeEnt_Click);
    connect(DeleteEntry_, &QAction::triggered, this, &Main::DeleteEntry_Click);
    connect(TypeUserPass_, &QAction::triggered, this, &Main::TypeUserPass_Click);
    connect(LaunchSite_, &QAction::triggered, this, &Main::LaunchSite_Click);
    connect(chgUsrProf_, &QAction::triggered, this, &Main::chgUsrProf_Click);
    connect(ShowOptions_, &QAction::triggered, this, &Main::ShowOptions_Click);
    connect(ShowPasswords_, &QAction::toggled, this,
            [this](bool shown) { tabs_->showPasswords(shown); });
    connectDesktopCommands();
}

void Main::connectDesktopCommands() {
    // The program folder: the one that holds the working copy.
    const auto programFolder = [this] { return session_.workingCopyPath().parent_path(); };
    connect(Help_, &QAction::triggered, this, [this, programFolder] {
        desktop::Help_Click(*services_.help, messages_, this, programFolder());
    });
    connect(VCSite_, &QAction::triggered, this,
            [this] { desktop::shellOpen(*services_.shell, this, desktop::makerSiteTarget()); });
    connect(MGroup_, &QAction::triggered, this, [this, programFolder] {
        if (!desktop::MGroup_Click({GrName, GPath, ItPa, ItNa}, *services_.programManager,
                                   programFolder()))
            messages_.tell(this, desktop::programGroupFailure());
    });
    connect(About_, &QAction::triggered, this, [this] {
        forms::showOver(*this,
                        [this](QWidget* parent) {
                            return new desktop::AboutBox({*services_.shell, *services_.programs,
                                                          *services_.registry, messages_},
                                                         parent);
                        },
                        {.busyPointer = true});
    });
}

void Main::buildBody() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    setCentralWidget(body);

    const QList<QKeySequence> menuKeys = [this] {
        QList<QKeySequence> keys;
        for (const QAction* action : {Lock_, cmdNewEntry_, ChangeEnt_, DeleteEntry_, CopyUserName_,
                                      CopyPassword_, TypeUserPass_, chgUsrProf_, LaunchSite_,
                                      ShowPasswords_, ShowOptions_, MGroup_, Help_, Search_}) {
            keys.append(action->shortcut());
        }
        return keys;
    }();

    tabs_ = new RecordTabs(session_, {ValforNewDelete, txtApplication, txtKey2, txtValue2},
                           menuKeys, body);
    connect(tabs_, &RecordTabs::gridDoubleClicked, records_,
            &recorddialogs::RecordCommands::gridDoubleClicked);
    connect(tabs_, &RecordTabs::fillStarted, this, &Main::fillStarted);
    connect(tabs_, &RecordTabs::recordsShown, this, &Main::recordsShown);
    connect(tabs_, &RecordTabs::fillFailed, this, &Main::failure);
}

void Main::buildCopyCommands() {
    copies_ = new CopyCommands(
        session_, *clipboard_,
        [this]() -> std::optional<CopyCommands::ChosenRecord> {
            const CategoryDescription* category = tabs_->currentCategory();
            if (category == nullptr || !recordsStillShown(*category))
                return std::nullopt;
            return CopyCommands::ChosenRecord{category, grid(*category).currentRow()};
        },
        *this);
    connect(CopyUserName_, &QAction::triggered, copies_,
            [this] { copies_->copyField(CopiedField::UserName); });
    connect(CopyPassword_, &QAction::triggered, copies_,
            [this] { copies_->copyField(CopiedField::Password); });
    connect(CopyField_, &CopyFieldMenu::fieldChosen, copies_, &CopyCommands::copyColumn);

    // Launch site under the name the context menu gives it, enabled whenever Launch site is.
    OpenAddress_ = new QAction(QStringLiteral("&Open address"), this);
    OpenAddress_->setObjectName(QStringLiteral("OpenAddress"));
    connect(OpenAddress_, &QAction::triggered, this, &Main::LaunchSite_Click);

    // The menu items themselves, so that a disabled item is disabled here too.
    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName(QStringLiteral("GridMenu"));
    gridMenu_->addActions({CopyUserName_, CopyPassword_, CopyField_->menuAction(),
                           copies_->copyAddress(), OpenAddress_, TypeUserPass_});
    gridMenu_->addSeparator();
    gridMenu_->addActions({ChangeEnt_, DeleteEntry_});
    tabs_->setGridMenu(gridMenu_);
}

void Main::Search_Click() {
    tabs_->Search_Click();
}

RecordGrid& Main::grid(const CategoryDescription& category) const {
    return tabs_->grid(category);
}

RecordGrid* Main::currentGrid() const {
    return tabs_->currentGrid();
}

std::string Main::read(std::string_view section, std::string_view key, std::string_view fallback) {
    return session_.profile().ReadProfileValue(section, key, fallback);
}

void Main::Form_Load() {
    if (loaded_)
        return;
    loaded_ = true;
    bool started = false;
    try {
        // Before the working copy is written: the user may rather end than have it synced
        // (or a termination signal ended the program while it asked).
        if (!syncWarning_->warnBeforeOpen(this) || ended_) {
            Form_Unload();
            return;
        }
        switch (session_.open()) {
        case store::OpenOutcome::AlreadyRunning:
            // Another instance has this folder: tell the user and leave every file alone.
            exitCode_ = 1;
            messages_.tell(this,
                           forms::Message{QStringLiteral("Tessarind"),
                                          QStringLiteral("Tessarind is already running from this "
                                                         "folder."),
                                          QMessageBox::Information});
            Form_Unload();
            return;
        case store::OpenOutcome::UnsafeFile:
            // Said plainly, and no file of the set is touched on the way out.
            exitCode_ = 1;
            tell(forms::unsafeFile(QString::fromStdString(session_.unsafeFile().string())));
            Form_Unload();
            return;
        case store::OpenOutcome::UntrustedFile:
            // Likewise, with the command that mends it.
            exitCode_ = 1;
            tell(
                forms::untrustedFile(QString::fromStdString(session_.untrustedFile().file.string()),
                                     QString::fromStdString(session_.untrustedFile().mend)));
            Form_Unload();
            return;
        case store::OpenOutcome::ModesNotKept:
            // Why, and how to mend it; close() removes what the open made.
            exitCode_ = 1;
            tell(forms::modesNotKept(
                QString::fromStdString(session_.workingCopyPath().parent_path().string())));
            Form_Unload();
            return;
        case store::OpenOutcome::Failed:
            break;
        case store::OpenOutcome::Opened:
            tellWhatTheLastRunLeft();
            started = startUp();
            break;
        }
    } catch (const std::exception&) {
        started = false;
    }
    if (!started)
        failure();
}

bool Main::startUp() {
    const CategoryDescription& web = records::webCategory();

    // The window's heights.
    tabs_->applyHeights();
    setFixedHeight(forms::twipsToPixels(kWindowHeight));

    tabs_->applyWidths(web);
    tabs_->writeHeaders(web);

    // The user profile.
    txtFilename = QString::fromStdString(session_.workingCopyPath().string());
    const auto batch = session_.profile().readBatch();
    txtApplication = forms::fromStored(records::kGeneralSection);
    txtKey = forms::fromStored(records::kUserNameKey);
    txtValue = QString::fromStdString(read(records::kGeneralSection, records::kUserNameKey, ""));
    txtKey = forms::fromStored(records::kPasswordKey);
    const std::string passwordBytes = read(records::kGeneralSection, records::kPasswordKey, "");
    QString storedPassword = QString::fromStdString(passwordBytes);

    // A malformed record count in any category is a malformed store: found here, before
    // any form opens, rather than when its tab is chosen.
    for (const CategoryDescription& category : records::categories()) {
        if (!session_.recordCount(category))
            return false;
    }

    setCaption(txtValue);

    // The window is disabled before the form is created: a child window that exists when
    // its parent is disabled would be disabled with it.
    setEnabled(false);
    if (txtValue.isEmpty()) {
        // A first run saves its user at once, so its (empty) working copy is waited for now;
        // a failure has been reported then.
        if (!workingCopyWritten())
            return true;
        auto* form = new identity::NwUser(session_, messages_, this);
        connect(form, &identity::NwUser::userCreated, this, [this](const QString& name) {
            txtValue = name;
            setCaption(name);
            identityConfirmed();
        });
        connect(form, &identity::NwUser::exitRequested, this, &Main::Form_Unload);
        showIdentityForm(form);
    } else {
        // Only a hand-edited store holds such a password; the login would fail in silence.
        if (!records::isTypableText(passwordBytes))
            tell(forms::untypablePassword());
        // The form keeps a digest, not the password, and the password's text goes now.
        auto* form =
            new identity::Identify(txtValue, identity::PasswordDigest(storedPassword), this);
        forms::wipeText(storedPassword);
        connect(form, &identity::Identify::loggedIn, this, &Main::identityConfirmed);
        connect(form, &identity::Identify::exitRequested, this, &Main::Form_Unload);
        showIdentityForm(form);
    }
    // The web-site grid is filled once the form is on screen, while the user types; the
    // window it belongs to stays hidden until then. With thousands of records the form
    // appears that much sooner.
    webFillPending_ = true;
    identityForm_->installEventFilter(this);
    return true;
}

bool Main::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the form also passes through here while it is being destroyed.
    if (event->type() == QEvent::Paint && webFillPending_ && watched == identityForm_.data())
        QTimer::singleShot(0, this, &Main::fillWebGridIfPending);
    return QMainWindow::eventFilter(watched, event);
}

void Main::fillWebGridIfPending() {
    if (!webFillPending_ || ended_)
        return;
    webFillPending_ = false;
    if (identityForm_)
        identityForm_->removeEventFilter(this);
    if (!tabs_->fillRecords(records::webCategory()))
        failure();
}

bool Main::workingCopyWritten() {
    switch (session_.finishOpen()) {
    case store::OpenOutcome::Opened:
        return true;
    case store::OpenOutcome::ModesNotKept:
        exitCode_ = 1;
        tell(forms::modesNotKept(
            QString::fromStdString(session_.workingCopyPath().parent_path().string())));
        Form_Unload();
        return false;
    default:
        failure();
        return false;
    }
}

void Main::failure() {
    exitCode_ = 1;
    tell(startUpFailureIn(session_.files().folder));
    Form_Unload();
}

void Main::tell(const forms::Message& message) {
    // Once the program has been asked to end, nothing more may hold it up.
    if (!terminating_)
        messages_.tell(this, message);
}

void Main::terminationRequested() {
    if (!terminating_) {
        terminating_ = true;
        leaveBy_ = QDeadlineTimer(services_.leavePatience);
        endingMessages_->silence();
    }
    Form_Unload();
}

void Main::tellWhatTheLastRunLeft() {
    const store::NextStartNotice notice = store::takeNextStartNotice(session_.files().folder);
    if (notice.lastChangeMayBeLost)
        tell(forms::lastChangeMayBeLost());
    for (const std::string& note : notice.notes)
        tell({QStringLiteral("Tessarind"), QString::fromStdString(note), QMessageBox::Information});
    // The open has written a fresh working copy in its place.
    if (session_.foundWorkingCopyLeftBehind() && !leftBehindTold_) {
        leftBehindTold_ = true;
        tell(forms::workingCopyLeftBehindRemoved(
            QString::fromStdString(session_.workingCopyPath().string())));
    }
}

void Main::reportClose(bool saved) {
    const store::Store::CloseFaults& faults = session_.closeFaults();
    const store::StoreFiles& files = session_.files();
    const bool changeLost = !saved || changeGivenUpAtEnd_;
    QList<forms::Message> problems;
    if (changeLost)
        problems.append(terminating_ ? forms::lastChangeMayBeLost() : forms::lastChangeFailure());
    for (const std::filesystem::path& left : faults.plainFilesLeft)
        problems.append(forms::workingCopyLeftOnDisk(QString::fromStdString(left.string())));
    if (faults.encryptorNotParked)
        problems.append(forms::encryptorNotParked(
            QString::fromStdString(files.runningEncryptor.string()),
            QString::fromStdString(files.parkedEncryptor.filename().string())));
    if (!problems.isEmpty())
        exitCode_ = 1;
    if (terminating_) {
        // Nobody may be there to read a message: the terminal or the session's log is told,
        // and the next start says what may be lost.
        for (const forms::Message& problem : problems)
            std::fputs(qPrintable(QStringLiteral("Tessarind: ") + problem.text.simplified() +
                                  QLatin1Char('\n')),
                       stderr);
        if (changeLost)
            store::leaveLastChangeNotice(files.folder);
    } else {
        for (const forms::Message& problem : problems)
            messages_.tell(this, problem);
    }
    // A start that failed has removed what an earlier run left only now.
    if (session_.foundWorkingCopyLeftBehind() && !leftBehindTold_ && !faults.workingCopyLeft) {
        leftBehindTold_ = true;
        tell(forms::workingCopyLeftBehindRemoved(
            QString::fromStdString(files.workingCopy.string())));
    }
}

void Main::Form_Unload() {
    if (ended_)
        return;
    if (session_.isSaving()) {
        // A save is waiting for its commit: the store closes once it is over.
        QTimer::singleShot(20, this, &Main::Form_Unload);
        return;
    }
    ended_ = true;
    // A copied secret does not outlive the program, not even in a clipboard manager.
    clipboard_->clearIfOurs();
    const QPointer<QDialog> recordForm = openRecordDialog();
    for (const QPointer<QDialog>& form :
         {identityForm_, userProfileForm_, optionsForm_, recordForm}) {
        if (form) {
            form->hide();
            // It may be the one whose signal brought us here.
            form->deleteLater();
        }
    }
    hide();
    // After a termination signal the end waits only what is left of its patience: a stalled
    // encryptor is stopped then, its unfinished store file and the working copy removed.
    const std::chrono::milliseconds patience =
        terminating_ ? std::chrono::milliseconds(std::max<qint64>(0, leaveBy_.remainingTime()))
                     : session_.closePatience();
    storeWatch_->endHasBegun();
    // A start whose working copy was not written has failed, whether or not anyone logged in.
    if (session_.finishOpen() != store::OpenOutcome::Opened)
        exitCode_ = 1;
    reportClose(session_.close(patience));
    emit programEnded();
}

void Main::Exit_Click() {
    close();
}

void Main::closeEvent(QCloseEvent* event) {
    // While a dialog is open the window is disabled and takes no input, its close box
    // included; the dialog is left through its own buttons first.
    if (!isEnabled() && !ended_) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void Main::TabStrip1_Click() {
    tabs_->TabStrip1_Click();
}

void Main::FillCategoryGrid(const CategoryDescription& category) {
    tabs_->FillCategoryGrid(category);
}

void Main::fillStarted(const CategoryDescription& category) {
    if (!category.launchSiteApplies())
        commands_.launchSite = false;
    updateActions();
}

void Main::recordsShown() {
    const CategoryDescription* category = tabs_->currentCategory();
    const bool hasRecords = category != nullptr && grid(*category).shownRecordCount() > 0;
    commands_ = {.change = hasRecords,
                 .remove = hasRecords,
                 .launchSite = hasRecords && category->launchSiteApplies()};
    updateActions();
}

void Main::recordAdded(const CategoryDescription& category) {
    commands_.remove = true;
    if (category.addEnablesChange)
        commands_.change = true;
    if (category.addEnablesLaunchSite)
        commands_.launchSite = true;
    updateActions();
}

void Main::updateActions() {
    ChangeEnt_->setEnabled(commands_.change);
    DeleteEntry_->setEnabled(commands_.remove);
    LaunchSite_->setEnabled(commands_.launchSite);
    OpenAddress_->setEnabled(commands_.launchSite);
    // The copy commands follow the records the grid shows, each where the category has its
    // field.
    const CategoryDescription* category = tabs_->currentCategory();
    const bool hasRecords = category != nullptr && grid(*category).shownRecordCount() > 0;
    const auto enable = [&](QAction* action, CopiedField field) {
        action->setEnabled(hasRecords && copiedColumn(*category, field) >= 0);
    };
    enable(CopyUserName_, CopiedField::UserName);
    enable(CopyPassword_, CopiedField::Password);
    enable(copies_->copyAddress(), CopiedField::Address);
    if (category != nullptr)
        CopyField_->listFieldsOf(*category, hasRecords);
    // Auto-type needs a user name or a password to type, and a desktop that lets it type.
    const std::optional<QString> typingOff = autoType_->unavailable();
    TypeUserPass_->setEnabled(!typingOff && CopyUserName_->isEnabled());
    TypeUserPass_->setStatusTip(typingOff.value_or(QString()));
}

void Main::TypeUserPass_Click() {
    const CategoryDescription* category = tabs_->currentCategory();
    if (category == nullptr || !recordsStillShown(*category))
        return;
    autoType_->typeRecord(*category, grid(*category).currentRow());
}

bool Main::recordsStillShown(const CategoryDescription& category) {
    // The current row could name another record than the one the user chose: another
    // record's password would go to the clipboard.
    if (recorddialogs::recordsAsShown(session_, grid(category)))
        return true;
    tell(forms::recordsChangedElsewhere());
    FillCategoryGrid(category);
    return false;
}

void Main::cmdNewEntry_Click() {
    if (const CategoryDescription* category = tabs_->currentCategory())
        records_->newEntry(*category);
}

void Main::ChangeEnt_Click() {
    if (const CategoryDescription* category = tabs_->currentCategory())
        records_->changeEntry(*category);
}

void Main::DeleteEntry_Click() {
    if (const CategoryDescription* category = tabs_->currentCategory())
        records_->deleteEntry(*category);
}

QDialog* Main::openRecordDialog() const {
    return records_->openDialog();
}

void Main::LaunchSite_Click() {
    const CategoryDescription& web = records::webCategory();
    RecordGrid& sites = grid(web);
    sites.setCurrentColumn(web.addressColumn);
    // Handed over as one argument, exactly as stored: the opener never goes through a shell.
    desktop::shellOpen(*services_.shell, this,
                       sites.cellText(sites.currentRow(), sites.currentColumn()));
}

void Main::setCaption(const QString& userName) {
    setWindowTitle(caption(userName));
}

void Main::showIdentityForm(QDialog* form) {
    identityForm_ = form;
    identityDone_ = false;
    // Should the form ever close without saying how, the program must not stay running
    // with no window: checked once the form's own signals have been handled.
    // A form that another one has replaced meanwhile (a login again after a failed unlock)
    // ends nothing.
    connect(form, &QDialog::finished, this, [this, form] {
        QTimer::singleShot(0, this, [this, closed = QPointer<QDialog>(form)] {
            if (!identityDone_ && !ended_ && identityForm_ == closed)
                Form_Unload();
        });
    });
    form->show();
}

void Main::identityConfirmed() {
    // No session opens on a working copy that the start could not write.
    if (!workingCopyWritten())
        return;
    identityDone_ = true;
    // Whatever the form's painting did, the window never shows an unfilled grid.
    fillWebGridIfPending();
    if (ended_)
        return;
    if (identityForm_)
        identityForm_->deleteLater();
    identityForm_ = nullptr;
    setEnabled(true);
    show();
    raise();
    activateWindow();
    tabs_->focusCurrentGrid();
    services_.sessionLock->start();
    applyLockOptions();
    autoType_->applyOptions();
    syncWarning_->rememberChoices(this, session_);
    conflictCopies_->offer();
}

void Main::chgUsrProf_Click() {
    if (userProfileForm_)
        return;
    forms::showOver(*this,
                    [this](QWidget* parent) {
                        auto* form = new identity::ChangeUserProfile(session_, messages_, parent);
                        connect(form, &identity::ChangeUserProfile::nameChanged, this,
                                [this](const QString& name) {
                                    txtValue = name;
                                    setCaption(name);
                                });
                        return form;
                    },
                    {.openForm = &userProfileForm_});
}

void Main::ShowOptions_Click() {
    if (optionsForm_)
        return;
    QDialog* form =
        forms::showOver(*this,
                        [this](QWidget* parent) {
                            return new optionsdialog::OptionsDialog(session_, messages_, parent);
                        },
                        {.openForm = &optionsForm_});
    // Accepted only after the options were saved and committed, so a listener reads them.
    connect(form, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            emit optionsChanged();
    });
}

} // namespace tessarind::mainwin
