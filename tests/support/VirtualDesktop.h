#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tessarind::testing {

// A virtual X display for the tests that drive the real programs as a user does: an Xvfb
// server on a free display number, and xdotool to find windows, focus them and type. The
// programs it starts share a runtime folder of the desktop's own, as the programs of one login
// session do, so that a second start finds the first.
class VirtualDesktop {
public:
    VirtualDesktop() = default;
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;
    // Ends the server.
    ~VirtualDesktop();

    // Whether Xvfb and xdotool are installed.
    static bool isAvailable();
    // Whether xwininfo, which topLevelWindows() needs, is installed.
    static bool canListWindows();
    // Starts the server and waits for its socket; false when it does not come up.
    bool start();
    // Ends the server now, as a crash or a logout does.
    void kill();

    // The environment of a program on this display, on the toolkit's X11 platform.
    QProcessEnvironment environment() const;
    // Starts `program` on this display with an argument vector.
    std::unique_ptr<QProcess> run(const QString& program, const QStringList& arguments = {}) const;

    // Runs xdotool with an argument vector; its output, or nothing after ten seconds.
    QString xdo(const QStringList& arguments) const;
    // The first visible window whose title matches `title` (a regular expression), waited
    // for up to thirty seconds; nothing when none came.
    QString waitForWindow(const QString& title) const;
    // Waits up to ten seconds until no visible window's title matches `title`.
    bool waitForWindowGone(const QString& title) const;
    // Gives `window` the keyboard and lets the program settle its focus inside it first, so
    // that no typed key is lost on a busy machine.
    void focus(const QString& window) const;
    // The root window's children, top-most first, one xwininfo line each (id, name, class,
    // place).
    QStringList topLevelWindows() const;

private:
    QProcess server_;
    QString display_;
    QTemporaryDir runtime_;
};

} // namespace tessarind::testing
