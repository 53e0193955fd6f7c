#pragma once

#include "mainwin/MainWindow.h"
#include "support/RecordedMessages.h"
#include "support/TestProgramFolder.h"
#include "support/WidgetDriving.h"

#include <QAction>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>

namespace tessarind::testing {

// Services that put nothing on the desktop: messages are recorded (in `messages`, when
// given), opened targets kept by a recording opener, program starts (the help viewer's
// included) kept by a recording starter with nothing installed, the program manager's
// conversations kept by a recording client that acknowledges everything, and an empty
// registry, a file chooser that answers every dialog with a cancel, and no desktop session
// lock heard. A test that needs another fake replaces that field.
mainwin::MainServices
testServices(std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>(),
             std::shared_ptr<platform::RecordingShellOpener> shell =
                 std::make_shared<platform::RecordingShellOpener>());

// A main window over a store in a temporary program folder, with test services.
struct RunningMain {
    TestProgramFolder folder;
    std::shared_ptr<RecordedMessages> messages = std::make_shared<RecordedMessages>();
    std::shared_ptr<platform::RecordingShellOpener> shell =
        std::make_shared<platform::RecordingShellOpener>();
    // Answers the file dialogs of Export and Import from its list.
    std::shared_ptr<platform::RecordingFileChooser> files =
        std::make_shared<platform::RecordingFileChooser>();
    std::unique_ptr<mainwin::Main> main;
};

// Starts the main window over `plainStore` (deciphered content), logs in with `password`
// and waits until the window is shown; null when any step fails. `adjust` changes the test
// services first (a shorter clipboard second, another fake).
std::unique_ptr<RunningMain>
loggedInMain(const std::string& plainStore, const QString& password = QStringLiteral("pw"),
             const std::function<void(mainwin::MainServices&)>& adjust = {});

// Selects the tab as a user does: by a click on it.
void clickTab(const mainwin::Main& main, int index);

// The visible form of type Form that the main window has open, or null.
template <typename Form> Form* openForm(const mainwin::Main& main) {
    for (Form* form : main.findChildren<Form*>()) {
        if (form->isVisible())
            return form;
    }
    return nullptr;
}

// Types the password (any letters) into the open login form and presses OK. False when
// there was no login form or OK stayed disabled.
bool logIn(const mainwin::Main& main, const QString& password);

// Fills in the open first-run form and presses OK.
bool createUser(const mainwin::Main& main, const QString& name, const QString& password);

} // namespace tessarind::testing
