/*
 * Types a record's user name and password into another program's window by simulated keys. A run
 * starts either from a record, aimed at the window used before, or from the global shortcut, aimed
 * at the active window and matched by its title. Both paths meet in typeInto(), which stores the
 * steps, the target and the credentials; waitForTarget() then polls until the target is active,
 * and runFrom() types step by step. finish() ends a run and drops its state. While credentials_
 * holds a value a run is under way, and new commands are ignored.
 */
#include "mainwin/AutoType.h"

#include "autotype/TitleMatch.h"
#include "forms/MessageService.h"
#include "mainwin/AutoTypeChooser.h"
#include "mainwin/MainWindow.h"
#include "mainwin/RecordCopy.h"
#include "platform/SecretWipe.h"
#include "platform/qt/GlobalShortcut.h"
#include "platform/qt/SessionType.h"
#include "records/Categories.h"
#include "records/CategoryRecords.h"
#include "records/Options.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QKeySequence>

namespace tessarind::mainwin {

namespace {

const QString kTitle = QStringLiteral("Type user name and password");
// How often and how long the command waits for the window it types into.
constexpr int kWaitStepMs = 20;
constexpr int kWaitMostMs = 2000;

// A program can run on xcb inside a Wayland session, so getting a keyboard here does not settle
// that the commands work; the constructor asks for the session type as well.
std::shared_ptr<platform::DesktopKeyboard> desktopKeyboard() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return platform::x11Keyboard();
}

// The ampersand in a tab caption marks its access key and would show as a plain character in the
// chooser's list.
QString categoryName(const records::CategoryDescription& category) {
    return QString::fromUtf8(category.tabCaption.data(),
                             static_cast<qsizetype>(category.tabCaption.size()))
        .remove(QLatin1Char('&'));
}

} // namespace

// Declaring this destructor leaves the struct without an implicit move, so std::move on a whole
// Credentials copies both strings. Each copy hands its own strings to wipeString when it goes.
AutoType::Credentials::~Credentials() {
    platform::wipeString(userName);
    platform::wipeString(password);
}

AutoType::AutoType(Main& main, forms::MessageService& messages,
                   std::shared_ptr<platform::DesktopKeyboard> keyboard)
    : QObject(&main), main_(main), messages_(messages), keyboard_(std::move(keyboard)) {
    waitTimer_.setInterval(kWaitStepMs);
    connect(&waitTimer_, &QTimer::timeout, this, &AutoType::waitForTarget);
    if (keyboard_) {
        // A keyboard handed in is a desktop of the caller's own, never a Wayland session.
        sessionKnown_ = true;
    } else {
        keyboard_ = desktopKeyboard();
        if (keyboard_)
            platform::askSessionType(QDBusConnection::systemBus(), this,
                                     [this](const QString& type) {
                                         sessionKnown_ = true;
                                         wayland_ = type == QLatin1String("wayland");
                                         // Until this answer unavailable() had a value and the
                                         // shortcut was kept unset, so the options are applied
                                         // again now that the session type is known.
                                         applyOptions();
                                         emit availabilityChanged();
                                     });
    }
    if (keyboard_) {
        shortcut_ = new platform::GlobalShortcut(*keyboard_, this);
        connect(shortcut_, &platform::GlobalShortcut::pressed, this, &AutoType::shortcutPressed);
    }
}

AutoType::~AutoType() {
    if (keyboard_)
        keyboard_->releaseShortcut();
}

std::optional<QString> AutoType::unavailable() const {
    if (!keyboard_)
        return QStringLiteral("Auto-type needs an X11 desktop.");
    if (wayland_)
        return QStringLiteral("Auto-type does not work on Wayland: no program there may see "
                              "which window is active.");
    // The result has a value but no text: the commands are off while the session type is awaited,
    // with no reason to show yet. Callers must test whether there is a value, not whether the text
    // is empty.
    if (!sessionKnown_)
        return QString();
    return std::nullopt;
}

void AutoType::applyOptions() {
    // While locked the options cannot be read: the shortcut stays as it was.
    if (!shortcut_ || main_.isLocked())
        return;
    const records::Options options = records::readOptions(main_.profile());
    // Setting an empty sequence gives up a shortcut taken earlier, so no press arrives while the
    // commands are off.
    if (unavailable()) {
        shortcut_->setShortcut({});
        return;
    }
    const QKeySequence sequence = QKeySequence::fromString(
        QString::fromStdString(options.autoTypeShortcut), QKeySequence::PortableText);
    if (!shortcut_->setShortcut(sequence))
        tell(QStringLiteral("The auto-type shortcut %1 cannot be used: another program holds "
                            "it, or no key makes it.")
                 .arg(sequence.toString(QKeySequence::NativeText)));
}

std::optional<AutoType::Credentials>
AutoType::credentialsOf(const records::CategoryDescription& category, int record) {
    // One missing field is left empty and its step is skipped later, while two empty fields give
    // no credentials at all.
    Credentials credentials;
    auto userName = storedFieldValue(main_.session(), category, CopiedField::UserName, record);
    auto password = storedFieldValue(main_.session(), category, CopiedField::Password, record);
    if (userName)
        credentials.userName = std::move(*userName);
    if (password)
        credentials.password = std::move(*password);
    // Moving a short string can copy its characters and leave them in the source's own buffer, so
    // the moved-from strings are handed to wipeString too.
    if (userName)
        platform::wipeString(*userName);
    if (password)
        platform::wipeString(*password);
    if (credentials.userName.empty() && credentials.password.empty())
        return std::nullopt;
    return credentials;
}

// The command is given in this program's own window, so the target is the window that was active
// before, not the active one.
void AutoType::typeRecord(const records::CategoryDescription& category, int record) {
    if (unavailable() || credentials_)
        return;
    auto credentials = credentialsOf(category, record);
    if (!credentials)
        return;
    const platform::DesktopWindow target = keyboard_->previousWindow();
    if (target == 0) {
        tell(QStringLiteral("No window took the keys: nothing was typed."));
        return;
    }
    typeInto(target, std::move(*credentials));
}

void AutoType::shortcutPressed() {
    if (unavailable() || credentials_)
        return;
    const platform::DesktopWindow target = keyboard_->activeWindow();
    // Pressed in one of our own windows: there is nothing to type into.
    if (target == 0 || keyboard_->isOwnWindow(target))
        return;
    // The title is read at the press, before a login form can take the focus. While locked, the
    // target and its title wait in the pending fields, and a later press replaces them.
    const std::string title = keyboard_->windowTitle(target);
    if (main_.isLocked()) {
        pendingTarget_ = target;
        pendingTitle_ = title;
        main_.showLoginForm();
        return;
    }
    typeByTitle(target, title);
}

void AutoType::unlocked() {
    if (pendingTarget_ == 0)
        return;
    // The pending target is cleared before typing, so one press is served by one unlock at most
    // and a later unlock types nothing.
    const platform::DesktopWindow target = std::exchange(pendingTarget_, 0);
    typeByTitle(target, std::exchange(pendingTitle_, {}));
}

// A run under way is not ended here: its next step finds the program locked in stillOnTarget() and
// stops.
void AutoType::locked() {
    if (chooser_)
        chooser_->close();
}

// Offers the web and e-mail records to the title matcher. No match gives a message, a match fit to
// type at once goes straight to typeInto(), and anything else opens the chooser.
void AutoType::typeByTitle(platform::DesktopWindow target, const std::string& title) {
    std::vector<autotype::TitleCandidate> candidates;
    for (const records::CategoryDescription* category :
         {&records::webCategory(), &records::emailCategory()}) {
        // A count that cannot be had is taken as 0, so that category adds no candidates. Records
        // are numbered from 1, hence the loop up to and including the count.
        const int count = main_.session().checkedRecordCount(*category).value_or(0);
        for (int record = 1; record <= count; ++record) {
            autotype::TitleCandidate candidate;
            // The candidate carries the category as an index, which categoryOf() below turns back
            // into its description.
            candidate.category = static_cast<int>(records::categoryIndex(*category));
            candidate.record = record;
            candidate.name = records::readField(main_.profile(), *category, record, 0);
            if (category->addressColumn >= 0)
                candidate.address =
                    records::readField(main_.profile(), *category, record, category->addressColumn);
            candidates.push_back(std::move(candidate));
        }
    }
    const autotype::TitleMatches matches = autotype::matchTitle(title, candidates);
    const auto categoryOf = [](const autotype::TitleCandidate& match) -> const auto& {
        return records::categories()[static_cast<std::size_t>(match.category)];
    };
    if (matches.records.empty()) {
        tell(QStringLiteral("No record matches the window \"%1\".")
                 .arg(QString::fromStdString(title)));
        return;
    }
    if (matches.typeAtOnce()) {
        const auto& match = matches.records.front();
        if (auto credentials = credentialsOf(categoryOf(match), match.record))
            typeInto(target, std::move(*credentials));
        return;
    }
    QStringList entries;
    for (const auto& match : matches.records)
        entries << QStringLiteral("%1 (%2)").arg(QString::fromStdString(match.name),
                                                 categoryName(categoryOf(match)));
    // One chooser at a time: a second press of the shortcut offers the new window's records.
    if (chooser_)
        chooser_->close();
    // The chooser has no parent and deletes itself on closing; chooser_ is a QPointer, so it turns
    // null by itself then.
    auto* chooser = new AutoTypeChooser(QString::fromStdString(title), entries);
    chooser_ = chooser;
    // The matches are copied into the handler because this function has returned by the time the
    // user chooses. The entry is an index into them, which holds because the entries were built in
    // the same order. The credentials are read only after the choice, not kept while the chooser
    // is open.
    connect(chooser, &AutoTypeChooser::chosen, this,
            [this, target, records = matches.records, categoryOf](int entry) {
                const auto& match = records[static_cast<std::size_t>(entry)];
                if (auto credentials = credentialsOf(categoryOf(match), match.record))
                    typeInto(target, std::move(*credentials));
            });
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
}

void AutoType::typeInto(platform::DesktopWindow target, Credentials credentials) {
    if (keyboard_->isOwnWindow(target))
        return;
    const auto parsed =
        autotype::parseSequence(records::readOptions(main_.profile()).autoTypeSequence);
    steps_ = std::get<std::vector<autotype::TypeStep>>(parsed);
    target_ = target;
    // From here on the run counts as under way, and typeRecord() and shortcutPressed() return
    // early until finish().
    credentials_.emplace();
    credentials_->userName = std::move(credentials.userName);
    credentials_->password = std::move(credentials.password);
    // Step aside, so that the window manager gives the keyboard back to the window before.
    if (keyboard_->activeWindow() != target)
        main_.showMinimized();
    waited_ = 0;
    // The first check is made at once, so a target that is already active need not wait for the
    // timer.
    waitForTarget();
}

// Called once by typeInto() and then by the timer every 20 ms, until the target is active with no
// modifier held or the time is up.
void AutoType::waitForTarget() {
    const bool onTarget = keyboard_->activeWindow() == target_;
    // The command's own keys are let go first, or they would change what is typed.
    if (onTarget && !keyboard_->modifiersHeld()) {
        waitTimer_.stop();
        runFrom(0);
        return;
    }
    // Each check adds 20, the first one included: the 100th reaches 2000 and still waits, the
    // 101st reaches 2020 and gives up, about two seconds after the first.
    waited_ += kWaitStepMs;
    if (waited_ > kWaitMostMs) {
        waitTimer_.stop();
        // The run ends before the message, so the credentials are dropped before the box is asked
        // for.
        finish();
        tell(onTarget ? QStringLiteral("Shift, Ctrl or Alt stayed down: nothing was typed.")
                      : QStringLiteral("No window took the keys: nothing was typed."));
        return;
    }
    if (!waitTimer_.isActive())
        waitTimer_.start();
}

// The lock is checked along with the focus, since the program may be locked during a delay between
// two steps.
bool AutoType::stillOnTarget() {
    const platform::DesktopWindow active = keyboard_->activeWindow();
    return !main_.isLocked() && active == target_ && !keyboard_->isOwnWindow(active);
}

// Types the steps from the given one on. A delay leaves the loop and comes back through a timer:
// with user name, delay, password, the call for step 0 types the name, step 1 schedules
// runFrom(2), and that call checks the window again before the password.
void AutoType::runFrom(std::size_t step) {
    using Kind = autotype::TypeStep::Kind;
    // A call that comes after the run has ended finds no credentials and does nothing.
    if (!credentials_)
        return;
    for (; step < steps_.size(); ++step) {
        if (!stillOnTarget()) {
            finish();
            tell(QStringLiteral("The focus moved to another window: typing stopped."));
            return;
        }
        const autotype::TypeStep& current = steps_[step];
        bool typed = true;
        switch (current.kind) {
        case Kind::Text:
            typed = keyboard_->typeText(current.text);
            break;
        case Kind::UserName:
            // An empty field counts as typed, so a record without a user name still gets the Tab
            // and the password that follow.
            typed = credentials_->userName.empty() || keyboard_->typeText(credentials_->userName);
            break;
        case Kind::Password:
            typed = credentials_->password.empty() || keyboard_->typeText(credentials_->password);
            break;
        case Kind::Tab:
            typed = keyboard_->pressKey(platform::DesktopKeyboard::Key::Tab);
            break;
        case Kind::Enter:
            typed = keyboard_->pressKey(platform::DesktopKeyboard::Key::Enter);
            break;
        case Kind::Delay:
            // With this object as the timer's context, the call is dropped if the object is
            // destroyed during the delay.
            QTimer::singleShot(current.delayMs, this, [this, step] { runFrom(step + 1); });
            return;
        }
        if (!typed) {
            finish();
            tell(QStringLiteral("The keys could not be typed: typing stopped."));
            return;
        }
    }
    finish();
}

// Each way out of a run passes here. Resetting credentials_ runs the destructor that wipes them,
// and leaves the object free for the next command.
void AutoType::finish() {
    credentials_.reset();
    steps_.clear();
    target_ = 0;
    // Whatever the display server said while the keys went out (a press of the shortcut).
    if (shortcut_)
        QTimer::singleShot(0, shortcut_, &platform::GlobalShortcut::readEvents);
}

void AutoType::tell(const QString& text) {
    // Stepped aside, the window comes back so that the message shows over it.
    if (main_.isMinimized())
        main_.showNormal();
    messages_.tell(&main_, {.title = kTitle, .text = text, .icon = QMessageBox::Information});
}

} // namespace tessarind::mainwin
