#pragma once

#include "forms/MessageService.h"
#include "platform/ShellOpen.h"

#include <memory>

namespace tessarind::mainwin {

// The services of the desktop that the main window and its dialogs use, handed in through
// the window's constructor so that a test can record what would reach the desktop.
struct MainServices {
    std::shared_ptr<forms::MessageService> messages = forms::messageBoxes();
    std::shared_ptr<platform::ShellOpener> shell = platform::desktopShellOpener();
};

} // namespace tessarind::mainwin
