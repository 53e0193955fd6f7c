#include "desktop/DesktopIdentity.h"
#include "forms/MessageService.h"
#include "mainwin/CommandLine.h"
#include "mainwin/LaterStarts.h"
#include "mainwin/MainWindow.h"
#include "mainwin/SyncStartUp.h"
#include "platform/FailedWriteSignals.h"
#include "platform/FileOps.h"
#include "platform/ProcessHardening.h"
#include "platform/ProgramFolder.h"
#include "platform/TerminationSignals.h"
#include "store/Store.h"

#include <QApplication>
#include <QSocketNotifier>

int main(int argc, char* argv[]) {
    // --help, --version and a refused argument are answered at once: no display, no file.
    if (const int code =
            tessarind::mainwin::answerCommandLine(tessarind::mainwin::readCommandLine(argc, argv));
        code >= 0)
        return code;
    // No core dump, no debugger and no /proc/PID/mem of this process: it holds every password.
    tessarind::platform::forbidCoreDumpsAndTracing();
    // Before anything can create a file: the working copy holds every password in plain text.
    tessarind::platform::restrictNewFilesToOwner();
    // A write past `ulimit -f` or into a closed pipe fails and is reported, as any failed write.
    tessarind::platform::reportFailedWritesInsteadOfDying();
    // From here on a request to end (logout, a terminal's Ctrl+C) waits for the event loop.
    const int terminationFd = tessarind::platform::routeTerminationSignalsToDescriptor();

    const auto folder = tessarind::platform::runningProgramFolder();
    // A start while the program runs in this folder brings that window forward and ends,
    // touching no file; where the running one cannot be reached, the open says it runs.
    if (folder && tessarind::mainwin::broughtRunningInstanceForward(*folder))
        return 0;
    // The store is read and deciphered while Qt starts; Form_Load takes it over.
    if (folder)
        tessarind::store::Store::openAhead(*folder);

    tessarind::desktop::nameProgramToTheDesktop();
    QApplication app(argc, argv);
    // Qt is up (a program without a display has ended by now): the open may change files,
    // unless a sync tool may first have to be warned about (the open then waits for Form_Load).
    if (!folder || !tessarind::mainwin::syncWarningMayBeDue(*folder))
        tessarind::store::Store::letOpenAheadChangeFiles();
    // The program ends when the main window unloads, not when its last window closes: the
    // main window stays hidden while the first-run or login form is open.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!folder) {
        // Any other folder would receive an empty store: say so and touch nothing.
        tessarind::forms::messageBoxes()->tell(nullptr, tessarind::forms::startUpFailure());
        return 1;
    }
    tessarind::mainwin::Main window(*folder);
    QObject::connect(&window, &tessarind::mainwin::Main::programEnded, &app,
                     [&window] { QApplication::exit(window.exitCode()); });
    QSocketNotifier termination(terminationFd, QSocketNotifier::Read);
    termination.setEnabled(terminationFd >= 0);
    QObject::connect(&termination, &QSocketNotifier::activated, &window, [&window, terminationFd] {
        tessarind::platform::drainTerminationDescriptor(terminationFd);
        window.terminationRequested();
    });
    window.Form_Load();
    if (window.hasEnded())
        return window.exitCode();
    const tessarind::mainwin::LaterStartListener laterStarts(window, *folder);
    return QApplication::exec();
}
