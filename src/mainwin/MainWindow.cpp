#include "mainwin/MainWindow.h"

#include "clipboard/SecretClipboard.h"
#include "desktop/AboutBox.h"
#include "desktop/GroupEntries.h"
#include "desktop/HelpCommand.h"
#include "desktop/HyperDec.h"
#include "desktop/ProgramIcon.h"
#include "desktop/WindowChain.h"
#include "forms/AccessibleName.h"
#include "forms/FormPlacement.h"
#include "forms/RecordGrid.h"
#include "forms/SaveWait.h"
#include "forms/SearchBox.h"
#include "forms/StoredText.h"
#include "forms/WipedText.h"
#include "identity/ChangeUserProfile.h"
#include "identity/Identify.h"
#include "identity/NwUser.h"
#include "mainwin/ClipboardNotice.h"
#include "mainwin/ConflictCopies.h"
#include "mainwin/CopyFieldMenu.h"
#include "mainwin/CsvCommands.h"
#include "mainwin/EndingMessages.h"
#include "mainwin/StoreWatch.h"
#include "mainwin/SyncStartUp.h"
#include "optionsdialog/OptionsDialog.h"
#include "platform/DesktopFileChooser.h"
#include "platform/Twips.h"
#include "recorddialogs/RecordCommands.h"
#include "recorddialogs/RecordsAsShown.h"
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/Options.h"
#include "records/RecordCount.h"
#include "records/Utf8.h"
#include "store/NextStartNotice.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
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
constexpr int kFrame1Left = 120;
constexpr int kFrame1Top = 60;
constexpr int kFrame1Width = 8160;
constexpr int kFrame1Height = 5430;
constexpr int kTabStripLeft = 120;
constexpr int kTabStripTop = 120;
constexpr int kTabStripWidth = 7920;
constexpr int kTabStripHeight = 5070;
// The category frames share one place over the tab strip's body.
constexpr int kCategoryFrameLeft = 240;
constexpr int kCategoryFrameTop = 600;
constexpr int kCategoryFrameWidth = 7680;
constexpr int kCategoryFrameHeight = 4440;
constexpr int kGridMargin = 60;
// The filter box, at the right end of the tab row.
constexpr int kSearchBoxWidth = 2400;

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
    buildMenus();
    buildBody();
    buildCopyCommands();
    setFixedSize(platform::twipsToPixels(kWindowWidth), platform::twipsToPixels(kWindowHeight));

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
    connect(storeWatch_, &StoreWatch::recordsMerged, this, [this] {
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
    delete profileForm_.data();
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
    ShowOptions_ = addMenuAction(utils, "ShowOptions", QStringLiteral("&Options..."));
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
    connect(CopyUserName_, &QAction::triggered, this, [this] { copyField(CopiedField::UserName); });
    connect(CopyPassword_, &QAction::triggered, this, [this] { copyField(CopiedField::Password); });
    connect(CopyField_, &CopyFieldMenu::fieldChosen, this, &Main::copyColumn);
    connect(LaunchSite_, &QAction::triggered, this, &Main::LaunchSite_Click);
    connect(chgUsrProf_, &QAction::triggered, this, &Main::chgUsrProf_Click);
    connect(ShowOptions_, &QAction::triggered, this, &Main::ShowOptions_Click);
    connect(ShowPasswords_, &QAction::toggled, this, &Main::showPasswords);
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
        desktop::showOver(*this, [this](QWidget* parent) {
            return new desktop::AboutBox(
                {*services_.shell, *services_.programs, *services_.registry, messages_}, parent);
        });
    });
}

void Main::buildBody() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("Body"));
    setCentralWidget(body);

    Frame1_ = new QFrame(body);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setGeometry(forms::twipsRect(kFrame1Left, kFrame1Top, kFrame1Width, kFrame1Height));

    TabStrip1_ = new QTabBar(Frame1_);
    TabStrip1_->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1_->setExpanding(false);
    TabStrip1_->setGeometry(
        forms::twipsRect(kTabStripLeft, kTabStripTop, kTabStripWidth, kTabStripHeight));
    for (const CategoryDescription& category : records::categories())
        TabStrip1_->addTab(forms::fromStored(category.tabCaption));

    // The tab strip's body, drawn under the category frames.
    auto* tabBody = new QFrame(Frame1_);
    tabBody->setFrameShape(QFrame::StyledPanel);
    const int tabRowHeight = TabStrip1_->tabRect(0).height();
    tabBody->setGeometry(TabStrip1_->x(), TabStrip1_->y() + tabRowHeight - 1, TabStrip1_->width(),
                         TabStrip1_->height() - tabRowHeight + 1);

    const QList<QKeySequence> menuKeys = [this] {
        QList<QKeySequence> keys;
        for (const QAction* action :
             {Lock_, cmdNewEntry_, ChangeEnt_, DeleteEntry_, CopyUserName_, CopyPassword_,
              chgUsrProf_, LaunchSite_, ShowPasswords_, MGroup_, Help_, Search_}) {
            keys.append(action->shortcut());
        }
        return keys;
    }();

    for (const CategoryDescription& category : records::categories()) {
        CategoryView& view = viewOf(category);
        view.frame = new QFrame(Frame1_);
        view.frame->setObjectName(forms::fromStored(category.frameName));
        view.frame->setGeometry(forms::twipsRect(kCategoryFrameLeft, kCategoryFrameTop,
                                                 kCategoryFrameWidth, kCategoryFrameHeight));
        view.grid = new RecordGrid(category.columnCount(), view.frame);
        view.grid->setObjectName(forms::fromStored(category.gridName));
        // Named by its tab, which is all that labels it on screen.
        view.grid->setAccessibleName(
            forms::withoutAccelerator(forms::fromStored(category.tabCaption)));
        view.grid->setGeometry(forms::twipsRect(kGridMargin, kGridMargin,
                                                kCategoryFrameWidth - 2 * kGridMargin,
                                                kCategoryFrameHeight - 2 * kGridMargin));
        view.grid->setMenuShortcuts(menuKeys);
        for (int column = 0; column < category.columnCount(); ++column) {
            if (category.fields[static_cast<std::size_t>(column)].isPassword)
                view.grid->table().setPasswordColumn(column);
        }
        // A double-click acts on the grid of the frame it is in, whatever the current code.
        connect(view.grid, &RecordGrid::gridDoubleClicked, this,
                [this, &category] { records_->gridDoubleClicked(category); });
        RecordGrid* grid = view.grid;
        connect(grid, &RecordGrid::filterChanged, this, [this, grid] {
            // An add or a delete showed every record again: the box no longer applies.
            if (grid == searched_ && !grid->isFiltered() && !SearchBox_->text().isEmpty())
                endSearch();
            updateRecordCommands();
        });
        // The web-site frame is visible when the window opens; the others when chosen.
        view.frame->setVisible(&category == &records::webCategory());
    }

    buildSearch(menuKeys);

    connect(TabStrip1_, &QTabBar::currentChanged, this, &Main::TabStrip1_Click);
    // A click on the tab that is already selected rebuilds its grid as well.
    connect(TabStrip1_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == TabStrip1_->currentIndex())
            TabStrip1_Click();
    });
}

void Main::buildCopyCommands() {
    // Only in the grids' context menu, so they have no keys of their own.
    CopyAddress_ = new QAction(QStringLiteral("Copy &address"), this);
    CopyAddress_->setObjectName(QStringLiteral("CopyAddress"));
    connect(CopyAddress_, &QAction::triggered, this, [this] { copyField(CopiedField::Address); });
    // Launch site under the name the context menu gives it, enabled whenever Launch site is.
    OpenAddress_ = new QAction(QStringLiteral("&Open address"), this);
    OpenAddress_->setObjectName(QStringLiteral("OpenAddress"));
    OpenAddress_->setEnabled(LaunchSite_->isEnabled());
    connect(LaunchSite_, &QAction::enabledChanged, OpenAddress_, &QAction::setEnabled);
    connect(OpenAddress_, &QAction::triggered, this, &Main::LaunchSite_Click);

    // The menu items themselves, so that a disabled item is disabled here too.
    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName(QStringLiteral("GridMenu"));
    gridMenu_->addActions(
        {CopyUserName_, CopyPassword_, CopyField_->menuAction(), CopyAddress_, OpenAddress_});
    gridMenu_->addSeparator();
    gridMenu_->addActions({ChangeEnt_, DeleteEntry_});
    for (CategoryView& view : categoryViews_) {
        RecordGrid* grid = view.grid;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& position) { showGridMenu(*grid, position); });
    }

    clipboardNotice_ = new ClipboardNotice(menuBar());
    menuBar()->setCornerWidget(clipboardNotice_, Qt::TopRightCorner);
    connect(clipboard_, &clipboard::SecretClipboard::countdown, clipboardNotice_,
            &ClipboardNotice::showSecondsLeft);
}

void Main::showGridMenu(const RecordGrid& grid, const QPoint& position) {
    // A right-click has made the cell under it current, as a left-click does.
    gridMenu_->popup(grid.viewport()->mapToGlobal(position));
}

void Main::buildSearch(const QList<QKeySequence>& menuKeys) {
    SearchBox_ = new forms::SearchBox(Frame1_);
    SearchBox_->setObjectName(QStringLiteral("SearchBox"));
    SearchBox_->setPlaceholderText(QStringLiteral("Search"));
    SearchBox_->setAccessibleName(QStringLiteral("Search"));
    SearchBox_->setMenuShortcuts(menuKeys);
    const int tabRowHeight = TabStrip1_->tabRect(0).height();
    const int width = platform::twipsToPixels(kSearchBoxWidth);
    SearchBox_->setGeometry(TabStrip1_->x() + TabStrip1_->width() - width, TabStrip1_->y() + 1,
                            width,
                            std::max(tabRowHeight - 3, SearchBox_->minimumSizeHint().height()));
    SearchBox_->hide();

    connect(SearchBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (searched_ != nullptr)
            searched_->setFilter(text);
    });
    connect(SearchBox_, &forms::SearchBox::dismissed, this, [this] {
        RecordGrid* grid = searched_;
        endSearch();
        if (grid != nullptr)
            grid->setFocus();
    });
    connect(SearchBox_, &forms::SearchBox::leftDown, this, [this] {
        if (searched_ != nullptr)
            searched_->setFocus();
    });
}

void Main::Search_Click() {
    RecordGrid* grid = currentGrid();
    if (grid == nullptr)
        return;
    if (grid != searched_) {
        endSearch();
        searched_ = grid;
    }
    SearchBox_->show();
    SearchBox_->raise();
    SearchBox_->setFocus(Qt::ShortcutFocusReason);
    SearchBox_->selectAll();
}

void Main::endSearch() {
    // Emptied while it still names its grid, so that the grid drops its filter.
    SearchBox_->clear();
    SearchBox_->hide();
    searched_ = nullptr;
}

Main::CategoryView& Main::viewOf(const CategoryDescription& category) {
    return categoryViews_[records::categoryIndex(category)];
}

const Main::CategoryView& Main::viewOf(const CategoryDescription& category) const {
    return categoryViews_[records::categoryIndex(category)];
}

RecordGrid& Main::grid(const CategoryDescription& category) const {
    return *viewOf(category).grid;
}

RecordGrid* Main::currentGrid() const {
    const CategoryDescription* category = records::categoryByCode(ValforNewDelete.toStdString());
    return category != nullptr ? &grid(*category) : nullptr;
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
    Frame1_->resize(Frame1_->width(), platform::twipsToPixels(kFrame1Height));
    TabStrip1_->resize(TabStrip1_->width(), platform::twipsToPixels(kTabStripHeight));
    setFixedHeight(platform::twipsToPixels(kWindowHeight));

    applyWidths(web);
    writeHeaders(web);

    // The user profile.
    txtFilename = QString::fromStdString(session_.workingCopyPath().string());
    const auto batch = session_.profile().readBatch();
    txtApplication = QStringLiteral("General");
    txtKey = QStringLiteral("UName");
    txtValue = QString::fromStdString(read("General", "UName", ""));
    txtKey = QStringLiteral("PWord");
    const std::string passwordBytes = read("General", "PWord", "");
    QString storedPassword = QString::fromStdString(passwordBytes);

    // A malformed record count in any category is a malformed store: found here, before
    // any form opens, rather than when its tab is chosen.
    for (const CategoryDescription& category : records::categories()) {
        if (!records::readRecordCount(session_.profile(), category))
            return false;
    }

    setCaption(txtValue);

    // The window is disabled before the form is created: a child window that exists when
    // its parent is disabled would be disabled with it.
    setEnabled(false);
    if (txtValue.isEmpty()) {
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
    if (!fillRecords(records::webCategory()))
        failure();
}

void Main::failure() {
    exitCode_ = 1;
    tell(forms::startUpFailure());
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
    for (const QPointer<QDialog>& form : {identityForm_, profileForm_, optionsForm_, recordForm}) {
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
    const QString selected = TabStrip1_->tabText(TabStrip1_->currentIndex());
    const CategoryDescription* category = records::categoryByTabCaption(selected.toStdString());
    if (category != nullptr)
        FillCategoryGrid(*category);
}

void Main::FillCategoryGrid(const CategoryDescription& category) {
    // A filter belongs to the tab it was typed on.
    endSearch();
    for (const CategoryDescription& other : records::categories())
        viewOf(other).frame->setVisible(&other == &category);
    viewOf(category).frame->move(platform::twipsToPixels(kCategoryFrameLeft),
                                 platform::twipsToPixels(kCategoryFrameTop));
    if (!category.launchSiteApplies())
        LaunchSite_->setEnabled(false);
    ValforNewDelete = forms::fromStored(category.code);
    if (category.widthsAtEveryFill)
        applyWidths(category);
    writeHeaders(category);
    if (!fillRecords(category))
        failure();
}

void Main::applyWidths(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    for (int column = 0; column < category.columnCount(); ++column)
        target.setColumnWidthTwips(column,
                                   category.fields[static_cast<std::size_t>(column)].widthTwips);
}

void Main::writeHeaders(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    for (int column = 0; column < category.columnCount(); ++column)
        target.setCellText(
            0, column, forms::fromStored(category.fields[static_cast<std::size_t>(column)].header));
}

bool Main::fillRecords(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    try {
        if (readRecords(category))
            return true;
    } catch (const std::exception&) {
        // Out of memory, most likely. Reported like a malformed store: the program then ends
        // through Form_Unload, which deletes the working copy instead of leaving it behind.
    }
    // Nothing of a failed fill stays on screen or open to a command.
    target.replaceRecords(0, records::CellTexts{});
    updateRecordCommands();
    return false;
}

bool Main::readRecords(const CategoryDescription& category) {
    RecordGrid& target = grid(category);
    // The fill shows what the session holds: another program's edit of the working copy
    // becomes that, a working copy lost behind the program's back is written again first.
    session_.checkWorkingCopy();
    // Its notice may have waited for the user while a lock struck: there is nothing to show.
    if (session_.isLocked())
        return true;
    txtApplication = forms::fromStored(category.section);
    txtKey2 = forms::fromStored(records::kRecordCountKey);
    std::optional<records::CategoryRecords> records =
        records::readCategory(session_.profile(), category);
    if (!records)
        return false;
    txtValue2 = QString::number(records->count);

    // Every cell of every record is read afresh, so nothing of an earlier fill survives;
    // the model takes them in one go, as read.
    const int columns = category.columnCount();
    for (int column = 0; column < columns; ++column)
        target.setColumnAlignment(column, Qt::AlignLeft | Qt::AlignTop);
    target.replaceRecords(records->count, std::move(records->cells));
    target.setRecordsVersion(session_.recordsVersion());
    if (records->count > 0) {
        // The last read's key and value stay in the read state, as after any read.
        txtKey2 = QString::fromStdString(
            records::recordKey(category.fields.back().prefix, records->count));
        txtValue2 = target.cellText(records->count, columns - 1);
    }
    updateRecordCommands();
    return true;
}

void Main::updateRecordCommands() {
    const CategoryDescription* category = records::categoryByCode(ValforNewDelete.toStdString());
    const bool hasRecords = category != nullptr && grid(*category).shownRecordCount() > 0;
    ChangeEnt_->setEnabled(hasRecords);
    DeleteEntry_->setEnabled(hasRecords);
    LaunchSite_->setEnabled(hasRecords && category->launchSiteApplies());
    updateCopyCommands();
}

void Main::updateCopyCommands() {
    const CategoryDescription* category = records::categoryByCode(ValforNewDelete.toStdString());
    const bool hasRecords = category != nullptr && grid(*category).shownRecordCount() > 0;
    const auto enable = [&](QAction* action, CopiedField field) {
        action->setEnabled(hasRecords && copiedColumn(*category, field) >= 0);
    };
    enable(CopyUserName_, CopiedField::UserName);
    enable(CopyPassword_, CopiedField::Password);
    enable(CopyAddress_, CopiedField::Address);
    if (category != nullptr)
        CopyField_->listFieldsOf(*category, hasRecords);
}

void Main::copyField(CopiedField field) {
    const CategoryDescription* category = records::categoryByCode(ValforNewDelete.toStdString());
    if (category == nullptr || !recordsStillShown(*category))
        return;
    copyValue(storedFieldValue(session_, *category, field, grid(*category).currentRow()));
}

void Main::copyColumn(int column) {
    const CategoryDescription* category = records::categoryByCode(ValforNewDelete.toStdString());
    if (category == nullptr || !recordsStillShown(*category))
        return;
    copyValue(storedColumnValue(session_, *category, column, grid(*category).currentRow()));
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

void Main::copyValue(const std::optional<std::string>& value) {
    if (!value)
        return;
    if (value->empty()) {
        // Pasted where the user meant this field, our last copy (another record's password,
        // say) would be a leak: it goes, and whatever the user copied elsewhere stays.
        clipboard_->clearIfOurs();
        clipboardNotice_->showEmptyField();
        return;
    }
    // The clearing time as set now: a changed option applies to the next copy.
    clipboard_->copy(QString::fromStdString(*value),
                     records::readOptions(session_.profile()).clipboardSeconds);
}

void Main::cmdNewEntry_Click() {
    if (const CategoryDescription* category =
            records::categoryByCode(ValforNewDelete.toStdString()))
        records_->newEntry(*category);
}

void Main::ChangeEnt_Click() {
    if (const CategoryDescription* category =
            records::categoryByCode(ValforNewDelete.toStdString()))
        records_->changeEntry(*category);
}

void Main::DeleteEntry_Click() {
    if (const CategoryDescription* category =
            records::categoryByCode(ValforNewDelete.toStdString()))
        records_->deleteEntry(*category);
}

QDialog* Main::openRecordDialog() const {
    return records_->openDialog();
}

void Main::recordAdded(const CategoryDescription& category) {
    DeleteEntry_->setEnabled(true);
    if (category.addEnablesChange)
        ChangeEnt_->setEnabled(true);
    if (category.addEnablesLaunchSite)
        LaunchSite_->setEnabled(true);
    updateCopyCommands();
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
    services_.sessionLock->start();
    applyLockOptions();
    syncWarning_->rememberChoices(this, session_);
    conflictCopies_->offer();
}

QDialog* Main::openOver(QPointer<QDialog>& slot, const std::function<QDialog*()>& create) {
    // Disabled first, so that the dialog, a child window, is not disabled with it.
    setEnabled(false);
    QDialog* form = create();
    slot = form;
    connect(form, &QDialog::finished, this, [this, form, &slot] {
        form->deleteLater();
        slot = nullptr;
        setEnabled(true);
        activateWindow();
    });
    return form;
}

void Main::chgUsrProf_Click() {
    if (profileForm_)
        return;
    QDialog* form = openOver(profileForm_, [this] {
        auto* profile = new identity::ChangeUserProfile(session_, messages_, this);
        connect(profile, &identity::ChangeUserProfile::nameChanged, this,
                [this](const QString& name) {
                    txtValue = name;
                    setCaption(name);
                });
        return profile;
    });
    form->show();
}

void Main::ShowOptions_Click() {
    if (optionsForm_)
        return;
    QDialog* form = openOver(optionsForm_, [this] {
        return new optionsdialog::OptionsDialog(session_, messages_, this);
    });
    // Accepted only after the options were saved and committed, so a listener reads them.
    connect(form, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            emit optionsChanged();
    });
    form->show();
}

void Main::showPasswords(bool shown) {
    for (CategoryView& view : categoryViews_)
        view.grid->table().setPasswordsShown(shown);
}

} // namespace tessarind::mainwin
