// The real program, asked to end by a signal (as at logout), closes its store: no plain
// working copy is left in the folder.
#include "platform/ProcessLauncher.h"
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tessarind::platform::startProgram;
using tessarind::testing::TestProgramFolder;

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void endsByASignalWithTheFolderAtRest_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("SIGTERM at the login form") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP at the login form") << int(SIGHUP) << false;
        QTest::newRow("SIGINT at the first-run form") << int(SIGINT) << true;
    }
    void endsByASignalWithTheFolderAtRest() {
        QFETCH(int, signal);
        QFETCH(bool, firstRun);
        TestProgramFolder folder;
        const std::string stored = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=0\n";
        if (!firstRun)
            folder.writeStore(stored);
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));

        auto program = startProgram(folder.file("Tessarind"));
        QVERIFY(program.isRunning());
        // The store is open once the working copy exists; the form follows at once.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(folder.file("Tessarind.tmp")), 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(program.pid(), signal);
        program.waitForSuccess();

        QVERIFY(folder.isAtRest());
        QVERIFY(folder.entries().contains("Tessarind"));
        if (!firstRun)
            QVERIFY(folder.decipheredStore() == stored);
    }

    // The running program writes no core dump and, for other processes of the user, cannot
    // be traced or have its memory read.
    void theProgramCannotBeDumpedOrTraced() {
        TestProgramFolder folder;
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));
        auto program = startProgram(folder.file("Tessarind"));
        QVERIFY(program.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(folder.file("Tessarind.tmp")), 10000);
        const std::string proc = "/proc/" + std::to_string(program.pid());
        QFile limits(QString::fromStdString(proc + "/limits"));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QString coreLimit = QString::fromUtf8(limits.readAll())
                                      .split('\n')
                                      .filter(QStringLiteral("Max core file size"))
                                      .value(0)
                                      .simplified();
        QCOMPARE(coreLimit, QStringLiteral("Max core file size 0 0 bytes"));
        // A process that may not be dumped has its /proc entries owned by root: another
        // process of the user can no longer open its memory. (Root still can.)
        struct stat info {};
        QCOMPARE(::stat((proc + "/mem").c_str(), &info), 0);
        QCOMPARE(info.st_uid, uid_t{0});
        if (::getuid() != 0)
            QVERIFY(::open((proc + "/mem").c_str(), O_RDONLY) < 0);
        ::kill(program.pid(), SIGTERM);
        program.waitForSuccess();
        QVERIFY(folder.isAtRest());
    }
};

QTEST_GUILESS_MAIN(TerminationTest)
#include "tst_termination.moc"
