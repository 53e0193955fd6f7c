#include "mainwin/MainWindow.h"
#include "platform/FileOps.h"
#include "platform/ProgramFolder.h"
#include "platform/TerminationSignals.h"
#include "store/Store.h"

#include <QApplication>
#include <QSocketNotifier>

int main(int argc, char* argv[]) {
    // Before anything can create a file: the working copy holds every password in plain text.
    tessarind::platform::restrictNewFilesToOwner();
    // From here on a request to end (logout, a terminal's Ctrl+C) waits for the event loop.
    const int terminationFd = tessarind::platform::routeTerminationSignalsToDescriptor();

    // The store is read and deciphered while Qt starts; Form_Load takes it over.
    tessarind::store::Store::openAhead(tessarind::platform::runningProgramFolder());

    QApplication app(argc, argv);
    // Qt is up (a program without a display has ended by now): the open may change files.
    tessarind::store::Store::letOpenAheadChangeFiles();
    // The program ends when the main window unloads, not when its last window closes: the
    // main window stays hidden while the first-run or login form is open.
    QApplication::setQuitOnLastWindowClosed(false);

    tessarind::mainwin::Main window(tessarind::platform::runningProgramFolder());
    QObject::connect(&window, &tessarind::mainwin::Main::programEnded, &app,
                     [&window] { QApplication::exit(window.exitCode()); });
    QSocketNotifier termination(terminationFd, QSocketNotifier::Read);
    termination.setEnabled(terminationFd >= 0);
    QObject::connect(&termination, &QSocketNotifier::activated, &window, [&window, terminationFd] {
        tessarind::platform::drainTerminationDescriptor(terminationFd);
        window.Form_Unload();
    });
    window.Form_Load();
    if (window.hasEnded())
        return window.exitCode();
    return QApplication::exec();
}
