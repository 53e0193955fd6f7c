// The real program, ended by any signal whose default action would end it (asked to end, as
// at logout, or cut short by a limit), closes its store: no plain working copy is left in the
// folder. The signals that only make a write fail leave it running.
#include "platform/ProcessLauncher.h"
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tessarind::platform::startProgram;
using tessarind::testing::TestProgramFolder;

// What a signal does to the running program.
enum class Fate {
    EndsInOrder, // a request to end: the store closes the normal way and the program exits
    DiesTidy,    // no time for that: the clean-up runs, then the signal ends the process
    RunsOn,      // only a failed write: the program keeps running
};
Q_DECLARE_METATYPE(Fate)

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void endsByASignalWithTheFolderAtRest_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<Fate>("fate");
        QTest::newRow("SIGTERM at the login form") << int(SIGTERM) << false << Fate::EndsInOrder;
        QTest::newRow("SIGHUP at the login form") << int(SIGHUP) << false << Fate::EndsInOrder;
        QTest::newRow("SIGINT at the first-run form") << int(SIGINT) << true << Fate::EndsInOrder;
        const struct {
            const char* name;
            int signal;
            Fate fate;
        } others[] = {
            {"SIGQUIT", SIGQUIT, Fate::EndsInOrder},
            {"SIGUSR1", SIGUSR1, Fate::EndsInOrder},
            {"SIGUSR2", SIGUSR2, Fate::EndsInOrder},
            {"SIGALRM", SIGALRM, Fate::EndsInOrder},
            {"SIGVTALRM", SIGVTALRM, Fate::EndsInOrder},
            {"SIGPROF", SIGPROF, Fate::EndsInOrder},
            {"SIGPWR", SIGPWR, Fate::EndsInOrder},
            {"SIGIO", SIGIO, Fate::EndsInOrder},
            {"SIGRTMIN", SIGRTMIN, Fate::EndsInOrder},
            {"SIGRTMIN+1", SIGRTMIN + 1, Fate::EndsInOrder},
            {"SIGRTMIN+15", SIGRTMIN + 15, Fate::EndsInOrder},
            {"SIGRTMAX-1", SIGRTMAX - 1, Fate::EndsInOrder},
            {"SIGRTMAX", SIGRTMAX, Fate::EndsInOrder},
            {"SIGXCPU", SIGXCPU, Fate::DiesTidy},
            {"SIGSTKFLT", SIGSTKFLT, Fate::DiesTidy},
            {"SIGSEGV", SIGSEGV, Fate::DiesTidy},
            {"SIGPIPE", SIGPIPE, Fate::RunsOn},
            {"SIGXFSZ", SIGXFSZ, Fate::RunsOn},
        };
        for (const auto& other : others)
            QTest::newRow(other.name) << other.signal << false << other.fate;
    }
    void endsByASignalWithTheFolderAtRest() {
        QFETCH(int, signal);
        QFETCH(bool, firstRun);
        QFETCH(Fate, fate);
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
        if (fate == Fate::RunsOn) {
            // Still running with its store open: the next request to end closes it.
            QVERIFY(!program.endsWithin(std::chrono::milliseconds(300)));
            QVERIFY(std::filesystem::exists(folder.file("Tessarind.tmp")));
            ::kill(program.pid(), SIGTERM);
        }
        // An orderly end exits; a limit or a fault takes its course after the clean-up (the
        // signal's default action, or a sanitizer's report where one handles faults).
        const int status = program.waitForExitStatus();
        if (fate == Fate::DiesTidy)
            QVERIFY(status != 0);
        else
            QCOMPARE(status, 0);

        QVERIFY(folder.isAtRest());
        QVERIFY(folder.entries().contains("Tessarind"));
        if (!firstRun)
            QVERIFY(folder.decipheredStore() == stored);
    }

    // Under a file size limit (`ulimit -f`) smaller than the working copy, the write fails and
    // start-up says so: the program is not killed halfway through the plain text, and none of
    // it stays on disk.
    void startsUnderAFileSizeLimitWithoutLeavingPlainText() {
        TestProgramFolder folder;
        std::string stored = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=300\n";
        for (int record = 1; record <= 300; ++record)
            stored += "SN" + std::to_string(record) + "=a site of some length, number " +
                      std::to_string(record) + "\n";
        folder.writeStore(stored);
        std::filesystem::copy_file(TESSARIND_TEST_MAIN_PROGRAM, folder.file("Tessarind"));

        // The child inherits the limit; this process has it only while the child starts.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit small = before;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        auto program = startProgram(folder.file("Tessarind"));
        ::setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(program.isRunning());

        // The start-up message waits for its OK: the program runs on without a working copy.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(folder.file("Varnox.exe")), 10000);
        QVERIFY(!program.endsWithin(std::chrono::milliseconds(1000)));
        QVERIFY(!std::filesystem::exists(folder.file("Tessarind.tmp")));
        ::kill(program.pid(), SIGTERM);
        QCOMPARE(program.waitForExitStatus(), 1);
        QVERIFY(folder.isAtRest());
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
