// The session against a working copy and a store that other programs remove or change while
// it is open, and against an encryptor that finds nothing to do or takes too long.
#include "platform/AtomicFile.h"
#include "platform/FileCalls.h"
#include "records/Categories.h"
#include "records/RecordEdits.h"
#include "records/Session.h"
#include "support/OpenStore.h"

#include <QTest>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using tessarind::platform::IniEntry;
using tessarind::records::Session;
using tessarind::testing::OpenStore;

namespace {

const std::string kStored =
    "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=2\nSN1=Bank\nPW1=s3cret\n"
    "SN2=Mail\nPW2=other\n";

std::string withName(const std::string& name) {
    std::string text = kStored;
    text.replace(text.find("Ann"), 3, name);
    return text;
}

const IniEntry kRename[] = {{"General", "UName", "Bob"}};

// What another program does to the working copy behind the session's back.
enum class Meddling { None, Removed, Emptied, Truncated, OlderContent, Link, Directory };

void meddle(const OpenStore& open, Meddling how) {
    const auto path = open.folder().file("Tessarind.tmp");
    switch (how) {
    case Meddling::None:
        break;
    case Meddling::Removed:
        std::filesystem::remove(path);
        break;
    case Meddling::Emptied:
        std::filesystem::resize_file(path, 0);
        break;
    case Meddling::Truncated:
        std::filesystem::resize_file(path, 20);
        break;
    case Meddling::OlderContent:
        open.folder().write("Tessarind.tmp", "[General]\nUName=Ann\n");
        break;
    case Meddling::Link:
        open.folder().write("elsewhere", kStored);
        std::filesystem::remove(path);
        std::filesystem::create_symlink(open.folder().file("elsewhere"), path);
        break;
    case Meddling::Directory:
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Meddling)

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void aSaveNeverCommitsLessThanTheSessionKnows_data() {
        QTest::addColumn<Meddling>("meddling");
        QTest::newRow("untouched") << Meddling::None;
        QTest::newRow("removed") << Meddling::Removed;
        QTest::newRow("emptied") << Meddling::Emptied;
        QTest::newRow("truncated") << Meddling::Truncated;
        QTest::newRow("older content written over it") << Meddling::OlderContent;
        QTest::newRow("replaced by a link") << Meddling::Link;
    }
    void aSaveNeverCommitsLessThanTheSessionKnows() {
        QFETCH(Meddling, meddling);
        OpenStore open(kStored);
        QVERIFY(open.isOpen());
        int notices = 0;
        open.session().setWorkingCopyRestoredNotice([&notices] { ++notices; });
        meddle(open, meddling);

        QVERIFY(open.session().save(kRename));
        QVERIFY(open.storeContent() == withName("Bob"));
        QVERIFY(open.workingCopy() == withName("Bob"));
        QCOMPARE(notices, meddling == Meddling::None ? 0 : 1);
        if (meddling == Meddling::Link)
            QVERIFY(open.folder().read("elsewhere") == kStored); // the link was not followed
    }

    // Another program wrote the working copy: kept when it still holds the user's section
    // with the same name and password, byte for byte (as every lookup reads it), otherwise
    // the session's copy is written again over it.
    void anotherProgramsEditIsKeptOnlyWhenItKeepsTheUser_data() {
        QTest::addColumn<QByteArray>("edit");
        QTest::addColumn<bool>("kept");
        const QByteArray records = "[Web]\nNumber=3\nSN1=Bank\nPW1=s3cret\nSN2=Mail\n"
                                   "PW2=other\nSN3=Shop\nPW3=new\n";
        QTest::newRow("a record added") << "[General]\nUName=Ann\nPWord=pw\n" + records << true;
        QTest::newRow("same user, other order, case and line ends")
            << "[general]\r\nPWORD=pw\r\nuname=Ann\r\n" + records << true;
        QTest::newRow("password changed") << "[General]\nUName=Ann\nPWord=pw2\n" + records << false;
        QTest::newRow("password in other case")
            << "[General]\nUName=Ann\nPWord=PW\n" + records << false;
        QTest::newRow("password with a blank after it")
            << "[General]\nUName=Ann\nPWord=pw \n" + records << false;
        QTest::newRow("another user") << "[General]\nUName=Eve\nPWord=pw\n" + records << false;
        QTest::newRow("password key gone") << "[General]\nUName=Ann\n" + records << false;
        QTest::newRow("user section gone") << records << false;
        QTest::newRow("user section renamed")
            << "[Generals]\nUName=Ann\nPWord=pw\n" + records << false;
    }
    void anotherProgramsEditIsKeptOnlyWhenItKeepsTheUser() {
        QFETCH(QByteArray, edit);
        QFETCH(bool, kept);
        OpenStore open(kStored);
        int notices = 0;
        open.session().setWorkingCopyRestoredNotice([&notices] { ++notices; });
        open.folder().write("Tessarind.tmp", edit.toStdString());

        QCOMPARE(open.session().checkWorkingCopy(), kept);
        QCOMPARE(notices, kept ? 0 : 1);
        QVERIFY(open.workingCopy() == (kept ? edit.toStdString() : kStored));
        const IniEntry change[] = {{"Web", "SN1", "Club"}};
        QVERIFY(open.session().save(change));
        std::string expected = kept ? edit.toStdString() : kStored;
        expected.replace(expected.find("Bank"), 4, "Club");
        QVERIFY(open.storeContent() == expected);
        QCOMPARE(notices, kept ? 0 : 1);
    }

    // An edit the session took on (at a fill, say) reaches the store when the records are
    // put away, saved or not: the user saw its records.
    void aKeptEditReachesTheStoreWithoutASave_data() {
        QTest::addColumn<bool>("lock"); // otherwise the session closes
        QTest::newRow("lock") << true;
        QTest::newRow("close") << false;
    }
    void aKeptEditReachesTheStoreWithoutASave() {
        QFETCH(bool, lock);
        OpenStore open(kStored);
        const std::string edit = kStored + "[Misc]\nNumber=1\nMN1=Locker\n";
        open.folder().write("Tessarind.tmp", edit);
        QVERIFY(open.session().checkWorkingCopy());
        QVERIFY(lock ? open.session().lock() : open.session().close());
        QVERIFY(open.storeContent() == edit);
    }

    // The user's own edit with a count that is no count: left for the reads to report as a
    // malformed store, never saved to, and never committed, not even for a store that
    // vanished: the session's copy goes back in instead.
    void aUsersEditWithABadCountIsNeverCommitted() {
        OpenStore open(kStored);
        int notices = 0;
        open.session().setWorkingCopyRestoredNotice([&notices] { ++notices; });
        std::string edit = kStored;
        edit.replace(edit.find("Number=2"), 8, "Number=2x");
        open.folder().write("Tessarind.tmp", edit);

        QVERIFY(!open.session().checkWorkingCopy());
        QVERIFY(open.workingCopy() == edit);
        QVERIFY(!open.session().save(kRename));
        QVERIFY(open.workingCopy() == edit);
        QCOMPARE(notices, 0);
        std::filesystem::remove(open.folder().file("Tessarind.ini"));
        QVERIFY(open.session().close());
        QVERIFY(open.storeContent() == kStored);
    }

    void aWorkingCopyThatCannotBeWrittenAgainSavesNothing() {
        OpenStore open(kStored);
        int restored = 0;
        std::vector<bool> notWritten;
        open.session().setWorkingCopyRestoredNotice([&restored] { ++restored; });
        open.session().setWorkingCopyNotWrittenNotice(
            [&notWritten](bool occupied) { notWritten.push_back(occupied); });
        meddle(open, Meddling::Directory);
        QVERIFY(!open.session().save(kRename));
        QVERIFY(open.storeContent() == kStored);
        // Nothing was written again, and the notice says why.
        QCOMPARE(restored, 0);
        QCOMPARE(notWritten, std::vector<bool>{true});
    }

    void aStoreRemovedBehindTheSessionIsCommittedAgainAtClose_data() {
        QTest::addColumn<bool>("changedFirst");
        QTest::addColumn<Meddling>("workingCopy");
        QTest::newRow("no change since start-up") << false << Meddling::None;
        QTest::newRow("after a change") << true << Meddling::None;
        QTest::newRow("working copy removed as well") << true << Meddling::Removed;
    }
    void aStoreRemovedBehindTheSessionIsCommittedAgainAtClose() {
        QFETCH(bool, changedFirst);
        QFETCH(Meddling, workingCopy);
        OpenStore open(kStored);
        if (changedFirst)
            QVERIFY(open.session().save(kRename));
        std::filesystem::remove(open.folder().file("Tessarind.ini"));
        meddle(open, workingCopy);
        QVERIFY(open.session().close());
        QVERIFY(open.folder().isAtRest());
        QVERIFY(open.folder().decipheredStore() == (changedFirst ? withName("Bob") : kStored));
    }

    // The first run given up before any user was made leaves no store to keep.
    void aNewStoreRemovedBeforeAnyChangeStaysAbsent() {
        OpenStore open;
        std::filesystem::remove(open.folder().file("Tessarind.ini"));
        QVERIFY(open.session().close());
        QCOMPARE(open.folder().entries(), QStringList{"Tessarind.dat"});
    }

    // An encryptor run that found no working copy replaced nothing: not a completed commit.
    void aCommitThatEncipheredNothingIsNotCompleted() {
        tessarind::testing::TestProgramFolder folder;
        folder.writeStore(kStored);
        tessarind::store::Store store(folder.path());
        QCOMPARE(store.open(), tessarind::store::OpenOutcome::Opened);
        std::filesystem::remove(store.workingCopyPath());
        QVERIFY(store.commit());
        QVERIFY(!store.waitForCommit());
        QVERIFY(folder.decipheredStore() == kStored);
    }

    // A stalled commit: the session asks its wait; given up, nothing of the change remains,
    // and the next save starts from the store's content.
    void aStalledCommitCanBeWaitedOnOrGivenUp_data() {
        QTest::addColumn<bool>("waitOn");
        QTest::newRow("waited on") << true;
        QTest::newRow("given up") << false;
    }
    void aStalledCommitCanBeWaitedOnOrGivenUp() {
        QFETCH(bool, waitOn);
        OpenStore open(kStored);
        open.folder().stallCommits(1500);
        int waits = 0;
        bool saving = false;
        open.session().setCommitWait([&](const std::function<bool()>& ended) {
            ++waits;
            saving = open.session().isSaving();
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)) {
                if (ended())
                    return true;
            }
            return waitOn;
        });
        QCOMPARE(open.session().save(kRename), waitOn);
        QCOMPARE(waits, 1);
        QVERIFY(saving);
        QVERIFY(!open.session().isSaving());
        QVERIFY(open.workingCopy() == (waitOn ? withName("Bob") : kStored));
        QVERIFY(open.storeContent() == (waitOn ? withName("Bob") : kStored));

        open.folder().write("stall.ms", "0");
        const IniEntry other[] = {{"Web", "SN1", "Shop"}};
        QVERIFY(open.session().save(other));
        std::string expected = waitOn ? withName("Bob") : kStored;
        expected.replace(expected.find("Bank"), 4, "Shop");
        QVERIFY(open.storeContent() == expected);
    }

    // A commit fails after replacing the store, and the commit that puts the store back
    // then stalls on the same hung disk: the save gives up within the close's patience, and
    // the close puts the store back once the disk answers again.
    void aStalledCommitAfterAFailedOneDoesNotHoldTheSaveUp() {
        OpenStore open(kStored);
        open.session().setClosePatience(std::chrono::milliseconds(300));
        open.folder().failCommitsAfterReplacing(true);
        open.folder().write("then.stall.ms", "120000");
        const auto started = std::chrono::steady_clock::now();
        QVERIFY(!open.session().save(kRename));
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(20));
        QVERIFY(open.workingCopy() == kStored);

        open.folder().stallCommits(0);
        QVERIFY(open.session().close());
        QVERIFY(!std::filesystem::exists(open.folder().file("Tessarind.tmp")));
        QVERIFY(open.storeContent() == kStored);
    }

    // A lock whose store must be committed first (after a save that was given up, or with the
    // store gone) waits for the commit through the same wait as a save, and can give it up:
    // the lock then fails and leaves the records as they are.
    void aLockWaitsForItsCommitAsASaveDoes_data() {
        QTest::addColumn<bool>("storeVanished"); // otherwise a save was given up first
        QTest::addColumn<bool>("waitOn");
        QTest::newRow("after a given-up save, waited on") << false << true;
        QTest::newRow("after a given-up save, given up") << false << false;
        QTest::newRow("store vanished, waited on") << true << true;
        QTest::newRow("store vanished, given up") << true << false;
    }
    void aLockWaitsForItsCommitAsASaveDoes() {
        QFETCH(bool, storeVanished);
        QFETCH(bool, waitOn);
        OpenStore open(kStored);
        open.folder().stallCommits(1500);
        bool answer = false;
        int waits = 0;
        bool saving = true;
        open.session().setCommitWait([&](const std::function<bool()>& ended) {
            ++waits;
            saving = saving && open.session().isSaving();
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)) {
                if (ended())
                    return true;
            }
            return answer;
        });
        if (storeVanished)
            std::filesystem::remove(open.folder().file("Tessarind.ini"));
        else
            QVERIFY(!open.session().save(kRename));
        const int waitsBefore = waits;

        answer = waitOn;
        QCOMPARE(open.session().lock(), waitOn);
        QCOMPARE(waits, waitsBefore + 1);
        QVERIFY(saving);
        QVERIFY(!open.session().isSaving());
        QCOMPARE(open.session().isLocked(), waitOn);
        if (waitOn) {
            QVERIFY(!std::filesystem::exists(open.folder().file("Tessarind.tmp")));
            QVERIFY(open.storeContent() == kStored);
            return;
        }
        // Given up: the records are still at hand, and a later lock puts them away.
        QVERIFY(open.workingCopy() == kStored);
        open.folder().write("stall.ms", "0");
        QVERIFY(open.session().lock());
        QVERIFY(open.storeContent() == kStored);
    }

    // On a disk too full for a whole new file the encryptor cannot write the store, while the
    // change itself went into the working copy where its bytes stood. The previous bytes go
    // back the same way, so the next save does not take our own failed change for another
    // program's edit, and neither it nor the close commits what the user was told failed.
    void aChangeThatFailedOnAFullDiskIsNeverCommitted_data() {
        QTest::addColumn<bool>("deletes"); // the first record; otherwise a record is added
        QTest::newRow("delete") << true;
        QTest::newRow("add") << false;
    }
    void aChangeThatFailedOnAFullDiskIsNeverCommitted() {
        QFETCH(bool, deletes);
        using tessarind::platform::filecalls::FaultPlan;
        using tessarind::platform::filecalls::Kind;
        using tessarind::platform::filecalls::ScopedFaultPlan;
        using tessarind::records::deleteRecord;
        using tessarind::records::webCategory;
        const std::string three = kStored.substr(0, kStored.find("Number=2")) + "Number=3" +
                                  kStored.substr(kStored.find("Number=2") + 8) +
                                  "SN3=Shop\nPW3=third\n";
        OpenStore open(three);
        QVERIFY(open.isOpen());
        open.folder().stallCommits(0);
        open.folder().write("fail.always", "");
        const IniEntry add[] = {
            {"Web", "SN4", "Club"}, {"Web", "PW4", "four"}, {"Web", "Number", "4"}};
        {
            FaultPlan fullDisk(FaultPlan::bit(Kind::Write), 1, ENOSPC);
            const ScopedFaultPlan planned(fullDisk);
            QVERIFY(!(deletes ? open.session().save(deleteRecord(webCategory(), 1, 3))
                              : open.session().save(add)));
        }
        QVERIFY(open.workingCopy() == three);
        QVERIFY(open.storeContent() == three);

        // The disk has room again; the user deletes the second record the list shows.
        std::filesystem::remove(open.folder().file("fail.always"));
        QVERIFY(open.session().save(deleteRecord(webCategory(), 2, 3)));
        const auto expectSaved = [&open] {
            QCOMPARE(open.committedValue("Web", "Number"), std::optional<std::string>("2"));
            QVERIFY(open.committedValue("Web", "SN1") == std::optional<std::string>("Bank"));
            QVERIFY(open.committedValue("Web", "SN2") == std::optional<std::string>("Shop"));
            QVERIFY(open.storeContent().find("Club") == std::string::npos);
        };
        expectSaved();
        QVERIFY(open.storeContent() == open.workingCopy());
        QVERIFY(open.session().close());
        expectSaved();
    }

    // Should the disk refuse even the previous bytes, the working copy keeps the failed
    // change: the next save writes it again whole from the session's copy first, and neither
    // that save nor the close commits the change the user was told failed.
    void aChangeWhoseUndoFailedIsWrittenOverBeforeTheNextSave() {
        using tessarind::platform::filecalls::FaultPlan;
        using tessarind::platform::filecalls::Kind;
        using tessarind::platform::filecalls::ScopedFaultPlan;
        OpenStore open(kStored);
        open.folder().stallCommits(400);
        open.folder().write("fail.always", "");
        // The disk fills up while the encryptor runs: every write after the change fails.
        FaultPlan fullDisk(FaultPlan::bit(Kind::Write), 1, ENOSPC, 1000);
        std::optional<ScopedFaultPlan> planned;
        open.session().setCommitWait([&](const std::function<bool()>& ended) {
            planned.emplace(fullDisk);
            while (!ended())
                QTest::qWait(10);
            return true;
        });
        QVERIFY(!open.session().save(
            tessarind::records::deleteRecord(tessarind::records::webCategory(), 1, 2)));
        planned.reset();
        QVERIFY(fullDisk.fired());
        QVERIFY(open.workingCopy() != kStored);

        open.folder().stallCommits(0);
        std::filesystem::remove(open.folder().file("fail.always"));
        const IniEntry change[] = {{"Web", "SN2", "Post"}};
        QVERIFY(open.session().save(change));
        std::string expected = kStored;
        expected.replace(expected.find("Mail"), 4, "Post");
        QVERIFY(open.storeContent() == expected);
        QVERIFY(open.workingCopy() == expected);
        QVERIFY(open.session().close());
        QVERIFY(open.storeContent() == expected);
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
