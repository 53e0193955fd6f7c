#pragma once

#include "platform/InstanceChannel.h"

#include <QObject>
#include <QWidget>

#include <filesystem>

class QSocketNotifier;

namespace tessarind::mainwin {

// Where this user's starts of the program in `programFolder` meet: a socket in the runtime
// folder as the window toolkit finds it.
std::filesystem::path instanceSocketFor(const std::filesystem::path& programFolder);

// In a later start, before it reads a file: true when the instance running in
// `programFolder` took the request to bring its window forward, so that this start can end.
bool broughtRunningInstanceForward(const std::filesystem::path& programFolder);

// The window of `mainWindow`'s that the user is at: its innermost open form or dialog (the
// login form while locked, the first-run form), else the main window itself. Null when none
// is shown.
QWidget* currentWindowOf(QWidget& mainWindow);

// Shows `window` unminimised on top and asks for the keyboard, as far as the desktop lets a
// program that the user did not click.
void bringForward(QWidget& window);

// In the running instance: hears later starts in the same program folder and brings the
// current window of `mainWindow` forward for each.
class LaterStartListener : public QObject {
    Q_OBJECT

public:
    LaterStartListener(QWidget& mainWindow, const std::filesystem::path& programFolder);
    bool isListening() const { return listener_.isListening(); }

signals:
    void broughtForward();

private:
    QWidget& mainWindow_;
    platform::InstanceListener listener_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tessarind::mainwin
