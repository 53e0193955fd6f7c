/*
 * Brings up the main window on recording fakes and works its forms with simulated keys and clicks.
 * The helpers find forms and widgets in the live window, so a form must already be open and
 * visible when its helper is called.
 */
#include "support/MainTestSupport.h"

#include "identity/Identify.h"
#include "identity/NwUser.h"

#include <QLineEdit>
#include <QTabBar>

#include <utility>

namespace tessarind::testing {

mainwin::MainServices testServices(std::shared_ptr<RecordedMessages> messages,
                                   std::shared_ptr<platform::RecordingShellOpener> shell) {
    // One starter serves both fields, so programs started directly and those the help viewer
    // starts end up in the same record.
    auto programs = std::make_shared<platform::RecordingProgramStarter>();
    return {.messages = std::move(messages),
            .shell = std::move(shell),
            .programs = programs,
            .help = platform::desktopHelpViewer(programs),
            .programManager = std::make_shared<platform::RecordingDdeClient>(),
            .registry = std::make_shared<platform::MemoryRegistry>(),
            .files = std::make_shared<platform::RecordingFileChooser>(),
            .sessionLock = platform::deafSessionLockWatcher()};
}

std::unique_ptr<RunningMain>
loggedInMain(const std::string& plainStore, const QString& password,
             const std::function<void(mainwin::MainServices&)>& adjust) {
    auto running = std::make_unique<RunningMain>();
    running->folder.writeStore(plainStore);
    mainwin::MainServices services = testServices(running->messages, running->shell);
    // Swaps in the chooser that the caller can reach through RunningMain. This comes before
    // `adjust`, so that a test's own chooser still wins, and before the services are moved into
    // the window.
    services.files = running->files;
    if (adjust)
        adjust(services);
    running->main = std::make_unique<mainwin::Main>(running->folder.path(), std::move(services));
    running->main->Form_Load();
    // On failure `running` is destroyed here; its window, declared last in RunningMain, goes
    // before the folder and the fakes it uses.
    if (!logIn(*running->main, password) || !QTest::qWaitForWindowExposed(running->main.get()))
        return nullptr;
    return running;
}

void clickTab(const mainwin::Main& main, int index) {
    auto* tabs = main.findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

bool logIn(const mainwin::Main& main, const QString& password) {
    auto* form = openForm<identity::Identify>(main);
    auto* typed = child<QLineEdit>(form, "PWord");
    auto* ok = child<QPushButton>(form, "cmdOK");
    if (typed == nullptr || ok == nullptr)
        return false;
    // As a keyboard types it, letters beyond ASCII included.
    typeText(typed, password);
    // A click on a disabled button does nothing, so this is reported as a failure. True means that
    // OK was clicked, not that the password was accepted.
    if (!ok->isEnabled())
        return false;
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

bool createUser(const mainwin::Main& main, const QString& name, const QString& password) {
    auto* form = openForm<identity::NwUser>(main);
    auto* nameEdit = child<QLineEdit>(form, "UName");
    auto* passwordEdit = child<QLineEdit>(form, "PWord");
    auto* confirmEdit = child<QLineEdit>(form, "ConPass");
    auto* ok = child<QPushButton>(form, "cmdOK");
    if (nameEdit == nullptr || passwordEdit == nullptr || confirmEdit == nullptr || ok == nullptr)
        return false;
    QTest::keyClicks(nameEdit, name);
    QTest::keyClicks(passwordEdit, password);
    QTest::keyClicks(confirmEdit, password);
    // Whether OK is enabled is not looked at: true means only that the fields and the button were
    // found and worked.
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

} // namespace tessarind::testing
