#pragma once

#include "forms/MessageService.h"
#include "platform/DdeClient.h"
#include "platform/DesktopKeyboard.h"
#include "platform/FileChooser.h"
#include "platform/FreedesktopMenu.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramStarter.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "platform/qt/SessionLockWatcher.h"
#include "store/Store.h"

#include <chrono>
#include <memory>

namespace tessarind::mainwin {

// The services of the desktop that the main window and its dialogs use, handed in through
// the window's constructor so that a test can record what would reach the desktop.
struct MainServices {
    std::shared_ptr<forms::MessageService> messages = forms::messageBoxes();
    std::shared_ptr<platform::ShellOpener> shell = platform::desktopShellOpener();
    // Starts other programs (the system-information program).
    std::shared_ptr<platform::ProgramStarter> programs = platform::desktopProgramStarter();
    std::shared_ptr<platform::HelpViewer> help = platform::desktopHelpViewer(programs);
    // The program manager's conversations, carried out in the desktop's application menu.
    std::shared_ptr<platform::DdeClient> programManager = platform::freedesktopProgramManager();
    std::shared_ptr<platform::Registry> registry = platform::desktopRegistry();
    // The file dialog of Export and Import; none: the desktop's, over the main window.
    std::shared_ptr<platform::FileChooser> files;
    // How long a save waits for its commit before the user is asked whether to wait on.
    std::chrono::milliseconds saveWaitLimit{5000};
    // After a termination signal, how long a running save and the store's close may still
    // take together; and how long the close waits for a stalled encryptor at any other end.
    // Tests shorten both.
    std::chrono::milliseconds leavePatience{5000};
    std::chrono::milliseconds closePatience = store::Store::kClosePatience;
    // One second of the clipboard's clearing countdown; tests shorten it.
    std::chrono::milliseconds clipboardSecond{1000};
    // Tells when the desktop session locks.
    std::shared_ptr<platform::SessionLockWatcher> sessionLock =
        platform::desktopSessionLockWatcher();
    // The length of a minute of the idle-lock option (tests count in milliseconds).
    std::chrono::milliseconds idleLockMinute = std::chrono::minutes(1);
    // The keyboard auto-type types with; none: the desktop's, on X11.
    std::shared_ptr<platform::DesktopKeyboard> keyboard = nullptr;
};

} // namespace tessarind::mainwin
