// The main program's session of changes killed (SIGKILL: no code of ours runs) at many
// points, each followed by a restart: every change whose commit had completed is in the
// store, no change is half there, and the folder returns to rest after the one failed start
// that an abnormal end costs.
#include "platform/IniFile.h"
#include "platform/ProcessLauncher.h"
#include "records/Session.h"
#include "support/BuiltPrograms.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

using tessarind::records::Session;
using tessarind::store::OpenOutcome;
using tessarind::testing::TestProgramFolder;

namespace {

constexpr int kKills = 120;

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
        for (int kill = 0; kill < kKills; ++kill) {
            auto probe = tessarind::platform::startProgram(TESSARIND_TEST_CHANGE_SESSION_PROBE,
                                                           {folder.path().string()});
            QVERIFY(probe.isRunning());
            std::this_thread::sleep_for(std::chrono::microseconds(points.next(150000)));
            if (!probe.hasEnded())
                ++killedMidSession;
            ::kill(probe.pid(), SIGKILL);
            probe.waitForSuccess();
            // A commit the probe's encryptor was still making finishes meanwhile; the start
            // below waits for it through the folder's lock.

            const QByteArray where = QByteArray::number(kill);
            Session restart(folder.path());
            OpenOutcome opened = restart.open();
            if (opened == OpenOutcome::Failed) {
                // The start after an abnormal end: the start-up message, then at rest.
                ++failedStarts;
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
        qInfo("%d kills, %d in mid-session, %d failed starts, %d changes committed", kKills,
              killedMidSession, failedStarts, lastLogged(folder));
    }
};

QTEST_GUILESS_MAIN(KillLoopTest)
#include "tst_killloop.moc"
