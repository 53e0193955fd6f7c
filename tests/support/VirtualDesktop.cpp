/*
 * Runs an X server as a child process and drives programs on it through command-line tools.
 * start() chooses the display number and keeps it in display_, which environment() passes to each
 * program and tool, so it has to succeed before the methods that use the display. Each query
 * launches a tool of its own and reads its output; the window waits repeat such queries until a
 * deadline.
 */
#include "support/VirtualDesktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace tessarind::testing {

namespace {

QString xvfb() {
    return QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
}

QString xdotool() {
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

QString xwininfo() {
    return QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
}

} // namespace

VirtualDesktop::~VirtualDesktop() {
    // Asked to end first, so that the server can remove its socket and lock file; if it outlasts
    // the wait, the QProcess destructor kills it.
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        server_.waitForFinished(5000);
    }
}

bool VirtualDesktop::isAvailable() {
    return !xvfb().isEmpty() && !xdotool().isEmpty();
}

bool VirtualDesktop::canListWindows() {
    return !xwininfo().isEmpty();
}

bool VirtualDesktop::start() {
    // Past the numbers a desktop uses, and past stale sockets a crashed server left behind.
    for (int number = 87; number < 1000 && display_.isEmpty(); ++number) {
        // Either file marks a number as taken: with X87 present and nothing for 88, display_
        // becomes ":88".
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            display_ = QStringLiteral(":%1").arg(number);
    }
    if (display_.isEmpty())
        return false;
    server_.setProgram(xvfb());
    // -noreset: by default the server resets as its last client leaves, and a program that
    // starts meanwhile cannot connect (a test's next start after the one that just ended).
    server_.setArguments({display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
    server_.start();
    if (!server_.waitForStarted())
        return false;
    // mid(1) drops the colon: ":88" gives the socket X88. A started process does not yet accept
    // clients, hence the wait for this file.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display_.mid(1);
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(socket)) {
        // A server that has already exited ends the wait at once instead of using up the ten
        // seconds.
        if (deadline.hasExpired() || server_.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
    }
    return true;
}

void VirtualDesktop::kill() {
    server_.kill();
    // Waiting here also brings the state to NotRunning, so the destructor has nothing left to end.
    server_.waitForFinished(5000);
}

QProcessEnvironment VirtualDesktop::environment() const {
    // Starts from the test's own environment; the inserts replace values already set there, such
    // as another display or platform.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    return environment;
}

std::unique_ptr<QProcess> VirtualDesktop::run(const QString& program,
                                              const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setProgram(program);
    process->setArguments(arguments);
    process->start();
    // The result is not checked here: a program that failed to start is still returned, and the
    // caller can tell from its state. Destroying the returned process kills the program if it
    // still runs.
    process->waitForStarted();
    return process;
}

QString VirtualDesktop::xdo(const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(xdotool(), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString VirtualDesktop::waitForWindow(const QString& title) const {
    // A sanitizer build on a loaded two-core machine can take many seconds to show a window
    // after a save: look for it again until a deadline well beyond that.
    QDeadlineTimer deadline(30000);
    for (;;) {
        const QString found = xdo({"search", "--onlyvisible", "--name", title});
        // xdotool prints one window ID per line, and only the first is returned; at the deadline
        // the empty output gives an empty string.
        if (!found.isEmpty() || deadline.hasExpired())
            return found.section('\n', 0, 0);
        QTest::qWait(100);
    }
}

bool VirtualDesktop::waitForWindowGone(const QString& title) const {
    QDeadlineTimer deadline(10000);
    while (!xdo({"search", "--onlyvisible", "--name", title}).isEmpty()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

void VirtualDesktop::focus(const QString& window) const {
    // With --sync, xdotool waits until the window has the focus; the pause after it is for the
    // program's own handling.
    xdo({"windowfocus", "--sync", window});
    QTest::qWait(300);
}

QStringList VirtualDesktop::topLevelWindows() const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(xwininfo(), {"-root", "-children"});
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    // The output is split unfiltered, so xwininfo's heading lines and blank lines are in the list
    // too.
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
}

} // namespace tessarind::testing
