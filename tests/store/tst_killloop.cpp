// The main program's session of changes killed at many points, each followed by a restart:
// by SIGKILL (no code of ours runs), and in turn by each of the other signals that end a
// program which handles none (its clean-up runs in the signal handler). Every change whose
// commit had completed is in the store, no change is half there, and the folder returns to
// rest after the one failed start that a SIGKILL costs; a caught signal costs none once the
// store is open.
#include "platform/IniFile.h"
#include "platform/ProcessLauncher.h"
#include "records/Session.h"
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

using tessarind::records::Session;
using tessarind::store::OpenOutcome;
using tessarind::testing::TestProgramFolder;

namespace {

constexpr int kKills = 120;

// Every other kill is a SIGKILL; the ones between go through these in turn.
int caughtSignal(int kill) {
    const int rotation[] = {SIGTERM, SIGQUIT,   SIGUSR1, SIGPIPE, SIGXCPU,  SIGXFSZ, SIGALRM,
                            SIGHUP,  SIGVTALRM, SIGPWR,  SIGIO,   SIGRTMIN, SIGRTMAX};
    return rotation[(kill / 2) % std::size(rotation)];
}

// The same kill points in every run.
class KillPoints {
public:
    // Microseconds after the start, up to `limit`.
    long next(long limit) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<long>((state_ >> 33U) % static_cast<std::uint64_t>(limit));
    }

private:
    std::uint64_t state_ = 20261222;
};

// At rest, but for the probe's log.
bool atRest(const TestProgramFolder& folder) {
    QStringList names = folder.entries();
    names.removeAll("committed.log");
    return names == QStringList{"Tessarind.dat", "Tessarind.ini"};
}

int lastLogged(const TestProgramFolder& folder) {
    std::istringstream lines(folder.read("committed.log"));
    int last = 0;
    for (int value = 0; lines >> value;)
        last = value;
    return last;
}

} // namespace

class KillLoopTest : public QObject {
    Q_OBJECT

private slots:
    void killedAnywhereLosesNoCompletedCommit() {
        TestProgramFolder folder;
        folder.write("committed.log", "");
        KillPoints points;
        int failedStarts = 0;
        int killedMidSession = 0;
        int caughtMidSession = 0;
        int caughtFailedStarts = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            const bool caught = kill % 2 == 1;
            const int signal = caught ? caughtSignal(kill) : SIGKILL;
            const int loggedBefore = lastLogged(folder);
            auto probe = tessarind::platform::startProgram(TESSARIND_TEST_CHANGE_SESSION_PROBE,
                                                           {folder.path().string()});
            QVERIFY(probe.isRunning());
            std::this_thread::sleep_for(std::chrono::microseconds(points.next(150000)));
            if (!probe.hasEnded()) {
                ++killedMidSession;
                if (caught)
                    ++caughtMidSession;
            }
            ::kill(probe.pid(), signal);
            probe.waitForSuccess();
            // A change the probe logged: its store was open and its clean-up armed.
            const bool storeWasOpen = lastLogged(folder) > loggedBefore;
            // A commit the probe's encryptor was still making finishes meanwhile; the start
            // below waits for it through the folder's lock.

            const QByteArray where = QByteArray::number(kill);
            Session restart(folder.path());
            OpenOutcome opened = restart.open();
            if (opened == OpenOutcome::Failed) {
                // The start after an abnormal end: the start-up message, then at rest.
                ++failedStarts;
                if (caught)
                    ++caughtFailedStarts;
                QVERIFY2(!(caught && storeWasOpen), where.constData());
                restart.close();
                QVERIFY2(atRest(folder), where.constData());
                opened = restart.open();
            }
            QVERIFY2(opened == OpenOutcome::Opened, where.constData());
            const int counter =
                std::stoi(restart.profile().ReadProfileValue("General", "Counter", "0"));
            const int logged = lastLogged(folder);
            // Every commit the probe saw completed is there; at most the one in flight more.
            QVERIFY2(counter >= logged && counter <= logged + 1, where.constData());
            QVERIFY2(restart.profile().ReadProfileValue("Web", "Number", "0") ==
                         std::to_string(counter),
                     where.constData());
            for (int record = 1; record <= counter; ++record) {
                QVERIFY2(restart.profile().ReadProfileValue("Web", "SN" + std::to_string(record),
                                                            "") == "site " + std::to_string(record),
                         where.constData());
            }
            QVERIFY2(restart.close(), where.constData());
            QVERIFY2(atRest(folder), where.constData());
            // The next session continues from what the store holds.
            folder.write("committed.log", std::to_string(counter) + "\n");
        }
        QVERIFY(killedMidSession > kKills / 2);
        QVERIFY(caughtMidSession > kKills / 4);
        qInfo("%d kills (%d by caught signals), %d in mid-session (%d caught), %d failed starts "
              "(%d after a caught signal), %d changes committed",
              kKills, kKills / 2, killedMidSession, caughtMidSession, failedStarts,
              caughtFailedStarts, lastLogged(folder));
    }
};

QTEST_GUILESS_MAIN(KillLoopTest)
#include "tst_killloop.moc"
