#include "mainwin/LaterStarts.h"

#include "forms/OpenWindows.h"

#include <QSocketNotifier>
#include <QStandardPaths>

namespace tessarind::mainwin {

namespace {

// The running instance answers from its event loop, which a save holds for milliseconds.
constexpr std::chrono::milliseconds kAnswerPatience{3000};

} // namespace

std::filesystem::path instanceSocketFor(const std::filesystem::path& programFolder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return platform::instanceSocketPath(runtime.toStdString(), programFolder);
}

bool broughtRunningInstanceForward(const std::filesystem::path& programFolder) {
    const std::filesystem::path socket = instanceSocketFor(programFolder);
    return !socket.empty() && platform::askRunningInstanceToShow(socket, kAnswerPatience);
}

QWidget* currentWindowOf(QWidget& mainWindow) {
    for (const QPointer<QWidget>& window : forms::openWindowsOf(mainWindow)) {
        // An open menu closes by itself once another window is active.
        if (window && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
            return window;
    }
    return mainWindow.isVisible() ? &mainWindow : nullptr;
}

void bringForward(QWidget& window) {
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    // On Wayland this asks the compositor for activation, which it may grant or only mark.
    window.activateWindow();
}

LaterStartListener::LaterStartListener(QWidget& mainWindow,
                                       const std::filesystem::path& programFolder)
    : mainWindow_(mainWindow), listener_(instanceSocketFor(programFolder)) {
    if (!listener_.isListening())
        return;
    notifier_ = new QSocketNotifier(listener_.descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (!listener_.acceptRequestToShow())
            return;
        if (QWidget* window = currentWindowOf(mainWindow_))
            bringForward(*window);
        emit broughtForward();
    });
}

} // namespace tessarind::mainwin
