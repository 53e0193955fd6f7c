// Every file call of the main program's store cycle fails once in turn (the Nth open, write,
// fsync, rename or unlink, with a full disk or an I/O error), on a usual disk and on one
// without RENAME_NOREPLACE and hard links: the store always deciphers to exactly the old or
// the new content, a change the store does not hold was reported as not saved, and the
// program starts again afterwards.
#include "platform/FileCalls.h"
#include "records/Categories.h"
#include "records/RecordEdits.h"
#include "records/Session.h"
#include "support/TestProgramFolder.h"

#include <QTest>

#include <cerrno>
#include <optional>
#include <string>

using tessarind::platform::filecalls::FaultPlan;
using tessarind::platform::filecalls::ScopedFaultPlan;
using tessarind::platform::filecalls::ScopedRenameWithoutNoReplace;
using tessarind::records::Session;
using tessarind::store::OpenOutcome;
using tessarind::testing::TestProgramFolder;

namespace {

const std::string kOld = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=2\nSN1=Bank\nPW1=s3cret\n"
                         "SN2=Mail\nPW2=other\n";

// The change a scenario makes, as the window that makes it writes it.
tessarind::records::RecordBatch changeOf(const QString& scenario) {
    using Writes = tessarind::records::KeyWrites;
    const auto& web = tessarind::records::webCategory();
    const std::vector<std::string> fields{"Shop", "shop.example", "ann", "pw2", "note"};
    if (scenario == "first run")
        return {{}, Writes{{"General", "PWord", "pw"}, {"General", "UName", "Ann"}}};
    if (scenario == "profile change")
        return {{}, Writes{{"General", "UName", "Bob"}}};
    if (scenario == "record add")
        return {{}, tessarind::records::addRecord(web, 2, fields)};
    if (scenario == "record change")
        return {{}, tessarind::records::changeRecord(web, 1, fields)};
    if (scenario == "record delete")
        return tessarind::records::deleteRecord(web, 1, 2);
    return {};
}

// One run of the program over the folder: start-up, at most one change, exit.
struct Run {
    OpenOutcome opened = OpenOutcome::Failed;
    bool saveAttempted = false;
    bool saved = false;
};

Run runOnce(const TestProgramFolder& folder, const QString& scenario) {
    Run run;
    Session session(folder.path());
    run.opened = session.open();
    const tessarind::records::RecordBatch change =
        run.opened == OpenOutcome::Opened ? changeOf(scenario) : tessarind::records::RecordBatch{};
    if (!change.empty()) {
        run.saveAttempted = true;
        run.saved = session.save(change);
    }
    session.close();
    return run;
}

// Starts the program as a user would after the faulty run: the start after an abnormal end
// shows the start-up message once and the one after it works.
std::string contentAfterRestart(const TestProgramFolder& folder, bool& restarted) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Session session(folder.path());
        if (session.open() == OpenOutcome::Opened) {
            restarted = true;
            const std::string content = session.profile().contents().value_or("<unreadable>");
            session.close();
            return content;
        }
        session.close();
    }
    restarted = false;
    return {};
}

} // namespace

class FaultLoopsTest : public QObject {
    Q_OBJECT

private slots:
    void everyFailingFileCallKeepsOldOrNew_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("withoutNoReplace");
        for (const char* scenario : {"first run", "profile change", "record add", "record change",
                                     "record delete", "start-up and exit"}) {
            QTest::addRow("%s, full disk", scenario) << scenario << ENOSPC << false;
            QTest::addRow("%s, I/O error", scenario) << scenario << EIO << false;
            QTest::addRow("%s, full disk without RENAME_NOREPLACE", scenario)
                << scenario << ENOSPC << true;
            QTest::addRow("%s, I/O error without RENAME_NOREPLACE", scenario)
                << scenario << EIO << true;
        }
    }
    void everyFailingFileCallKeepsOldOrNew() {
        QFETCH(QString, scenario);
        QFETCH(int, error);
        QFETCH(bool, withoutNoReplace);
        // The same disk for every run, the restarts included.
        std::optional<ScopedRenameWithoutNoReplace> disk;
        if (withoutNoReplace)
            disk.emplace();
        const bool firstRun = scenario == "first run";
        const std::string before = firstRun ? std::string() : kOld;
        // The new content: what the same run stores when nothing fails.
        std::string after;
        {
            TestProgramFolder clean;
            if (!firstRun)
                clean.writeStore(before);
            QVERIFY(runOnce(clean, scenario).opened == OpenOutcome::Opened);
            after = clean.decipheredStore();
        }
        QCOMPARE(after == before, scenario == "start-up and exit");

        int injected = 0;
        for (long n = 1;; ++n) {
            TestProgramFolder folder;
            if (!firstRun)
                folder.writeStore(before);
            FaultPlan plan(FaultPlan::kAll, n, error);
            Run run;
            {
                ScopedFaultPlan installed(plan);
                run = runOnce(folder, scenario);
            }
            if (!plan.fired())
                break; // every call of the cycle has failed once
            ++injected;

            bool restarted = false;
            const std::string content = contentAfterRestart(folder, restarted);
            const QByteArray where = QStringLiteral("call %1 failed").arg(n).toUtf8();
            QVERIFY2(restarted, where.constData());
            QVERIFY2(folder.isAtRest(), where.constData());
            QVERIFY2(content == before || content == after, where.constData());
            if (run.saved)
                QVERIFY2(content == after, where.constData()); // a completed commit is kept
            if (content != after && run.saveAttempted)
                QVERIFY2(!run.saved, where.constData()); // the user was told
            if (run.opened != OpenOutcome::Opened)
                QVERIFY2(content == before, where.constData());
        }
        QVERIFY(injected > 5);
        qInfo("%s%s: %d injected faults", qPrintable(scenario),
              withoutNoReplace ? " without RENAME_NOREPLACE" : "", injected);
    }
};

QTEST_GUILESS_MAIN(FaultLoopsTest)
#include "tst_faultloops.moc"
