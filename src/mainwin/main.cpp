#include "mainwin/MainWindow.h"
#include "platform/FileOps.h"
#include "platform/ProgramFolder.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before anything can create a file: the working copy holds every password in plain text.
    tessarind::platform::restrictNewFilesToOwner();

    QApplication app(argc, argv);
    // The program ends when the main window unloads, not when its last window closes: the
    // main window stays hidden while the first-run or login form is open.
    QApplication::setQuitOnLastWindowClosed(false);

    tessarind::mainwin::Main window(tessarind::platform::runningProgramFolder());
    QObject::connect(&window, &tessarind::mainwin::Main::programEnded, &app,
                     [&window] { QApplication::exit(window.exitCode()); });
    window.Form_Load();
    if (window.hasEnded())
        return window.exitCode();
    return QApplication::exec();
}
