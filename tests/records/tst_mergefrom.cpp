// A session merging another version of its store from disk: the store replaced under it (a
// sync tool, a restored backup) or a copy beside it, with the real encryptor committing.
#include "platform/FileCalls.h"
#include "platform/FileIdentity.h"
#include "records/Categories.h"
#include "records/MergeReport.h"
#include "records/RecordEdits.h"
#include "records/Session.h"
#include "store/Store.h"
#include "support/FileChecks.h"
#include "support/OpenStore.h"
#include "support/TestProgramFolder.h"

#include <QStringList>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using tessarind::platform::IniEntry;
using tessarind::records::MergeReport;
using tessarind::testing::OpenStore;

namespace {

const std::string kStart = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=1\nSN1=Bank\nPW1=one\n";
const std::string kTwoRecords = "[General]\nUName=Ann\nPWord=pw\n[Web]\nNumber=2\nSN1=Bank\nPW1="
                                "one\nSN2=Shop\nPW2=two\n";

// What is found in the store's place.
enum class Found { Garbage, Empty, Cut, Link, Folder, OtherUser };

void put(const OpenStore& open, Found what) {
    const auto store = open.folder().file("Tessarind.ini");
    std::filesystem::remove(store);
    switch (what) {
    case Found::Garbage:
        open.folder().write("Tessarind.ini", "\x13\x37 not a store at all \x01\x02\n");
        break;
    case Found::Empty:
        open.folder().write("Tessarind.ini", "");
        break;
    case Found::Cut:
        open.folder().replaceStore(kTwoRecords.substr(0, kTwoRecords.size() - 5));
        break;
    case Found::Link:
        open.folder().replaceStore(kTwoRecords, "elsewhere.ini");
        std::filesystem::create_symlink(open.folder().file("elsewhere.ini"), store);
        break;
    case Found::Folder:
        std::filesystem::create_directory(store);
        break;
    case Found::OtherUser: {
        std::string other = kTwoRecords;
        other.replace(other.find("Ann"), 3, "Eve");
        other.replace(other.find("PWord=pw"), 8, "PWord=eve");
        open.folder().replaceStore(other);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Found)

class MergeFromTest : public QObject {
    Q_OBJECT

private slots:
    void aStoreReplacedWithMoreRecordsIsMergedAndCommitted() {
        OpenStore open(kStart);
        QVERIFY(open.isOpen());
        const IniEntry change[] = {{"Web", "PW1", "changed here"}};
        QVERIFY(open.session().save(change));
        // The other machine added a record to the store as it was at start-up.
        open.folder().replaceStore(kTwoRecords);
        const MergeReport report = open.session().mergeFrom(open.folder().file("Tessarind.ini"));
        QCOMPARE(report.kind, MergeReport::Kind::Merged);
        QCOMPARE(report.recordsIn, 1);
        QCOMPARE(QString::fromStdString(mergeMessage(report, "Tessarind.ini")),
                 QStringLiteral("1 record came in from another copy of the store."));
        QCOMPARE(open.committedValue("Web", "Number"), std::optional<std::string>("2"));
        QVERIFY(open.committedValue("Web", "PW1") == std::optional<std::string>("changed here"));
        QVERIFY(open.committedValue("Web", "PW2") == std::optional<std::string>("two"));
        QVERIFY(open.storeContent() == open.workingCopy());
    }

    void anOldCopyPutBackIsCommittedOverAtClose() {
        auto open = std::make_unique<OpenStore>(kStart);
        const IniEntry add[] = {
            {"Web", "SN2", "Shop"}, {"Web", "PW2", "two"}, {"Web", "Number", "2"}};
        QVERIFY(open->session().save(add));
        // A backup from before the save is put back: it holds nothing new.
        open->folder().replaceStore(kStart);
        const MergeReport report = open->session().mergeFrom(open->folder().file("Tessarind.ini"));
        QCOMPARE(report.kind, MergeReport::Kind::NothingNew);
        QVERIFY(open->storeContent() == kStart);
        const tessarind::testing::TestProgramFolder& folder = open->folder();
        QVERIFY(open->session().close());
        QVERIFY(folder.decipheredStore().find("PW2=two") != std::string::npos);
    }

    void aRecordSavedAndDeletedHereDoesNotComeBack() {
        OpenStore open(kStart);
        const IniEntry add[] = {
            {"Web", "SN2", "Shop"}, {"Web", "PW2", "two"}, {"Web", "Number", "2"}};
        QVERIFY(open.session().save(add));
        const IniEntry remove[] = {{"Web", "SN2", ""}, {"Web", "PW2", ""}, {"Web", "Number", "1"}};
        QVERIFY(open.session().save(remove));
        // The other machine took the added record before the delete and sends it back.
        open.folder().replaceStore(kTwoRecords);
        QCOMPARE(open.session().mergeChangedStore().kind, MergeReport::Kind::NothingNew);
        QVERIFY(open.workingCopy().find("Shop") == std::string::npos);
        // The store lacks nothing of the session's: the end writes nothing back, which the
        // other machine, still running, would only answer with its own again.
        QVERIFY(open.session().close());
        QCOMPARE(open.committedValue("Web", "Number"), std::optional<std::string>("2"));
    }

    // Another program of the user added a record to the working copy; the session took the
    // edit on and saved it, then the record was deleted here. The other machine's version
    // that still holds it sends nothing new.
    void aRecordAdoptedFromAnotherProgramsEditIsHeld() {
        OpenStore open(kStart);
        open.folder().write("Tessarind.tmp", kTwoRecords);
        QVERIFY(open.session().checkWorkingCopy());
        const IniEntry remove[] = {{"Web", "SN2", ""}, {"Web", "PW2", ""}, {"Web", "Number", "1"}};
        QVERIFY(open.session().save(remove));
        open.folder().replaceStore(kTwoRecords);
        QCOMPARE(open.session().mergeChangedStore().kind, MergeReport::Kind::NothingNew);
        QVERIFY(open.workingCopy().find("Shop") == std::string::npos);
    }

    // Two running copies on two machines, a sync tool handing each one's store to the other,
    // which looks at it at its next lock. Where they differ only by what the rules leave each
    // side (a record deleted on one, an option changed on both), they stop writing after at
    // most one commit, and nothing is lost.
    void twoRunningCopiesStopWritingBackAndForth_data() {
        QTest::addColumn<bool>("deletion"); // otherwise an option changed on both sides
        QTest::newRow("a record deleted on one side") << true;
        QTest::newRow("an option changed on both sides") << false;
    }

    void twoRunningCopiesStopWritingBackAndForth() {
        QFETCH(bool, deletion);
        const std::string start = kTwoRecords + "[Options]\nClipboardSeconds=10\n";
        OpenStore a(start);
        OpenStore b(start);
        if (deletion) {
            const IniEntry remove[] = {
                {"Web", "SN2", ""}, {"Web", "PW2", ""}, {"Web", "Number", "1"}};
            QVERIFY(a.session().save(remove));
        } else {
            const IniEntry five[] = {{"Options", "ClipboardSeconds", "5"}};
            const IniEntry thirty[] = {{"Options", "ClipboardSeconds", "30"}};
            QVERIFY(a.session().save(five));
            QVERIFY(b.session().save(thirty));
        }
        const auto handOver = [](OpenStore& from, OpenStore& to) {
            to.folder().replaceStore(from.storeContent());
            tessarind::platform::FileIdentity handed;
            tessarind::platform::identityOf(to.folder().file("Tessarind.ini"), handed);
            const bool locked = to.session().lock() && to.session().unlock();
            tessarind::platform::FileIdentity after;
            tessarind::platform::identityOf(to.folder().file("Tessarind.ini"), after);
            return locked && after == handed ? 0 : 1;
        };
        std::vector<int> writes;
        for (int round = 0; round < 3; ++round)
            writes.push_back(handOver(a, b) + handOver(b, a));
        QVERIFY(writes[0] <= 1);
        QCOMPARE(writes[1] + writes[2], 0);
        QVERIFY(a.storeContent() == b.storeContent());
        QVERIFY(a.storeContent().find("SN2=Shop") != std::string::npos);
    }

    // An import's records are held once saved, however its blocks are laid out: the file as
    // it was after the import, put back after the session deleted them, brings nothing in.
    void recordsAnImportAddedAndDeletedHereDoNotComeBack_data() {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<bool>("recordKeyAmongEntries");
        QTest::addColumn<int>("count");
        const QString two = "SN2=Shop\nSA2=https://shop.example.org\nUN2=ann\nPW2=two\nNC2=\n";
        const QString three = "SN3=Club\nSA3=\nUN3=\nPW3=three\nNC3=Tuesdays\n";
        QTest::newRow("whole records in one block") << QStringList{two + three} << false << 3;
        // Enough records of different lengths that they are hashed several at a time.
        QString many = two + three;
        for (int n = 4; n <= 11; ++n) {
            const QString id = QString::number(n);
            many += "SN" + id + "=" + QString(n * 3, 'a') + "\nSA" + id + "=\nUN" + id + "=" +
                    QString(20 - n, 'u') + "\nPW" + id + "=pw" + id + "\nNC" + id + "=\n";
        }
        QTest::newRow("many whole records") << QStringList{many} << false << 11;
        QTest::newRow("whole records in a block each") << QStringList{two, three} << false << 3;
        QTest::newRow("keys in other case")
            << QStringList{QString(two).replace("SA2", "sa2") + three} << false << 3;
        QTest::newRow("fields left out")
            << QStringList{"SN2=Shop\nPW2=two\nSN3=Club\n"} << false << 3;
        QTest::newRow("fields out of order")
            << QStringList{"PW2=two\nSN2=Shop\nSA2=\nUN2=\nNC2=\n" + three} << false << 3;
        QTest::newRow("a record key among the single keys")
            << QStringList{two + three} << true << 3;
    }
    void recordsAnImportAddedAndDeletedHereDoNotComeBack() {
        QFETCH(QStringList, blocks);
        QFETCH(bool, recordKeyAmongEntries);
        QFETCH(int, count);
        OpenStore open(kStart);
        tessarind::platform::IniAppend import;
        for (const QString& block : blocks)
            import.blocks.push_back({"Web", block.toStdString()});
        import.entries.push_back({"Web", "Number", std::to_string(count)});
        if (recordKeyAmongEntries)
            import.entries.push_back({"Web", "UN3", "bob"});
        QVERIFY(open.session().save(import));
        const std::string afterImport = open.storeContent();
        QVERIFY(afterImport.find("Number=" + std::to_string(count)) != std::string::npos);
        const IniEntry remove[] = {{"Web", "Number", "1"}};
        QVERIFY(open.session().save(remove));
        open.folder().replaceStore(afterImport);
        QCOMPARE(open.session().mergeChangedStore().kind, MergeReport::Kind::NothingNew);
    }

    void aFileThatIsNoStoreOfThisUserIsKeptAside_data() {
        QTest::addColumn<Found>("found");
        QTest::addColumn<MergeReport::Kind>("kind");
        QTest::newRow("garbage") << Found::Garbage << MergeReport::Kind::Unreadable;
        QTest::newRow("empty") << Found::Empty << MergeReport::Kind::Unreadable;
        QTest::newRow("cut") << Found::Cut << MergeReport::Kind::Unreadable;
        QTest::newRow("a link") << Found::Link << MergeReport::Kind::Unreadable;
        QTest::newRow("a folder") << Found::Folder << MergeReport::Kind::Unreadable;
        QTest::newRow("another user's store")
            << Found::OtherUser << MergeReport::Kind::NotThisUsersStore;
    }

    void aFileThatIsNoStoreOfThisUserIsKeptAside() {
        QFETCH(Found, found);
        QFETCH(MergeReport::Kind, kind);
        OpenStore open(kStart);
        open.session().setUnreadablePatience(std::chrono::milliseconds(0));
        put(open, found);
        const auto store = open.folder().file("Tessarind.ini");
        const auto target = open.folder().file("elsewhere.ini");
        const unsigned targetMode = tessarind::testing::modeOf(target);
        const MergeReport report = open.session().mergeFrom(store);
        QCOMPARE(report.kind, kind);
        QVERIFY(!report.keptAs.empty());
        QCOMPARE(report.keptAs.parent_path(), open.folder().path());
        QVERIFY(report.keptAs.filename().string().rfind("Tessarind.ini.unreadable-", 0) == 0);
        if (found == Found::Link) {
            QVERIFY(std::filesystem::is_symlink(report.keptAs));
            // The link's target keeps its mode: nothing was changed through the link.
            QVERIFY(targetMode != 0600U);
            QCOMPARE(tessarind::testing::modeOf(target), targetMode);
        } else {
            QCOMPARE(tessarind::testing::modeOf(report.keptAs),
                     found == Found::Folder ? 0700U : 0600U);
        }
        // The session's records are in the store again.
        QVERIFY(open.storeContent() == kStart);
        QVERIFY(!mergeMessage(report, store).empty());
    }

    void aFileThatCannotBeMovedAsideIsCopiedBeforeTheStoreIsWrittenAgain() {
        OpenStore open(kStart);
        open.session().setUnreadablePatience(std::chrono::milliseconds(0));
        put(open, Found::Garbage);
        const auto store = open.folder().file("Tessarind.ini");
        const std::string garbage = open.folder().read("Tessarind.ini");
        MergeReport report;
        {
            // The move aside is refused (as in a folder whose rename is denied).
            tessarind::platform::filecalls::FaultPlan plan(
                tessarind::platform::filecalls::FaultPlan::bit(
                    tessarind::platform::filecalls::Kind::Rename),
                1, EACCES);
            const tessarind::platform::filecalls::ScopedFaultPlan refused(plan);
            report = open.session().mergeFrom(store);
            QVERIFY(plan.fired());
        }
        QVERIFY(!report.keptAs.empty());
        QVERIFY(open.folder().read(report.keptAs.filename().string()) == garbage);
        QCOMPARE(tessarind::testing::modeOf(report.keptAs), 0600U);
        QVERIFY(open.storeContent() == kStart);
    }

    void aFileKeptAsideIsNamedWhenTheStoreCannotBeWrittenAgain() {
        OpenStore open(kStart);
        open.session().setUnreadablePatience(std::chrono::milliseconds(0));
        put(open, Found::Garbage);
        const auto store = open.folder().file("Tessarind.ini");
        // No encryptor under its name: the session's records cannot be committed again.
        const auto encryptor = open.session().files().runningEncryptor;
        const auto away = open.folder().file("away");
        std::filesystem::rename(encryptor, away);
        const MergeReport report = open.session().mergeFrom(store);
        std::filesystem::rename(away, encryptor);
        QCOMPARE(report.kind, MergeReport::Kind::NotSaved);
        QVERIFY(!report.keptAs.empty());
        QCOMPARE(QString::fromStdString(mergeMessage(report, store)),
                 QStringLiteral("The file found in place of Tessarind.ini was kept as %1. This "
                                "session's records could not be saved in the store.")
                     .arg(QString::fromStdString(report.keptAs.filename().string())));
    }

    // A merge whose commit fails names another copy's records only where it had some to save.
    void aMergeThatCannotBeSavedSaysWhatWasNotSaved_data() {
        QTest::addColumn<bool>("replaced"); // otherwise the store vanished
        QTest::addColumn<QString>("message");
        QTest::newRow("a version with a new record")
            << true
            << QStringLiteral("The records of another copy of the store could not be saved.");
        QTest::newRow("the store removed")
            << false << QStringLiteral("The change could not be saved.");
    }

    void aMergeThatCannotBeSavedSaysWhatWasNotSaved() {
        QFETCH(bool, replaced);
        QFETCH(QString, message);
        OpenStore open(kStart);
        const auto store = open.folder().file("Tessarind.ini");
        if (replaced)
            open.folder().replaceStore(kTwoRecords);
        else
            std::filesystem::remove(store);
        open.breakCommits();
        const MergeReport report = open.session().mergeFrom(store);
        open.restoreCommits();
        QCOMPARE(report.kind, MergeReport::Kind::NotSaved);
        QCOMPARE(QString::fromStdString(mergeMessage(report, store)), message);
    }

    void aCopyBesideTheStoreThatIsNoStoreIsLeftAlone() {
        OpenStore open(kStart);
        open.session().setUnreadablePatience(std::chrono::milliseconds(0));
        open.folder().write("Tessarind (copy).ini", "garbage\n");
        const auto copy = open.folder().file("Tessarind (copy).ini");
        const MergeReport report = open.session().mergeFrom(copy);
        QCOMPARE(report.kind, MergeReport::Kind::Unreadable);
        QVERIFY(report.keptAs.empty());
        QCOMPARE(QString::fromStdString(open.folder().read("Tessarind (copy).ini")),
                 QStringLiteral("garbage\n"));
    }

    void aCopyBesideTheStoreMergesIntoTheStoreAsItIsNow() {
        OpenStore open(kStart);
        std::string copy = kStart;
        copy.replace(copy.find("Number=1"), 8, "Number=2");
        copy += "SN2=Club\nPW2=three\n";
        open.folder().replaceStore(copy, "Tessarind (copy).ini");
        // The store itself was replaced too, and nobody has looked at it yet.
        open.folder().replaceStore(kTwoRecords);
        int toldOfStore = 0;
        open.session().setMergeNotice(
            [&](const MergeReport& report) { toldOfStore += report.recordsIn; });
        const MergeReport report =
            open.session().mergeFrom(open.folder().file("Tessarind (copy).ini"));
        QCOMPARE(report.recordsIn, 1);
        QCOMPARE(toldOfStore, 1);
        QCOMPARE(open.committedValue("Web", "Number"), std::optional<std::string>("3"));
    }

    // A commit replaces the store and then fails, and the commit that puts the store back
    // stalls and is stopped: the store holds the change the user was told was not saved. The
    // end finds it there, and it is not merged in as another copy's.
    void aChangeToldAsFailedIsNotMergedBackIn() {
        OpenStore open(kStart);
        open.session().setClosePatience(std::chrono::milliseconds(300));
        int told = 0;
        open.session().setMergeNotice([&](const MergeReport&) { ++told; });
        open.folder().failCommitsAfterReplacing(true);
        open.folder().write("then.stall.ms", "120000");
        const IniEntry add[] = {
            {"Web", "SN2", "Shop"}, {"Web", "PW2", "two"}, {"Web", "Number", "2"}};
        QVERIFY(!open.session().save(add));
        QVERIFY(open.storeContent().find("SN2=Shop") != std::string::npos);
        open.folder().stallCommits(0);
        open.folder().failCommitsAfterReplacing(false);
        QVERIFY(open.session().close());
        QCOMPARE(told, 0);
        QVERIFY(open.storeContent() == kStart);
    }

    // A sync tool puts the other machine's version in place the moment our encryptor is done,
    // before the session looks at the store's name: that file is not our commit, and the next
    // save merges it rather than writing over it.
    void aVersionRenamedInRightAfterACommitIsNotTakenAsOurs() {
        OpenStore open(kStart);
        open.folder().replaceStoreAfterNextCommit(kTwoRecords);
        const IniEntry change[] = {{"Web", "PW1", "changed here"}};
        QVERIFY(open.session().save(change));
        QVERIFY(open.storeContent() == kTwoRecords);
        const IniEntry again[] = {{"Web", "PW1", "changed again"}};
        QVERIFY(open.session().save(again));
        QVERIFY(open.committedValue("Web", "PW2") == std::optional<std::string>("two"));
        QVERIFY(open.committedValue("Web", "PW1") == std::optional<std::string>("changed again"));
        QVERIFY(open.storeContent() == open.workingCopy());
    }

    // The store is read as the program starts, and a sync tool puts the other machine's version
    // in place before the session takes the open over (the login, a warning waiting for the
    // user): that file was never read, and the first save merges it rather than writing over it.
    void aVersionRenamedInWhileTheStartWaitsIsMerged() {
        tessarind::testing::TestProgramFolder folder;
        folder.writeStore(kStart);
        tessarind::store::Store::openAhead(folder.path());
        tessarind::store::Store::letOpenAheadChangeFiles();
        // The working copy is written once the store has been read.
        QTRY_VERIFY(std::filesystem::is_regular_file(folder.file("Tessarind.tmp")));
        folder.replaceStore(kTwoRecords);
        tessarind::records::Session session(folder.path());
        QVERIFY(session.open() == tessarind::store::OpenOutcome::Opened);
        const IniEntry change[] = {{"Web", "PW1", "changed here"}};
        QVERIFY(session.save(change));
        const std::string committed = folder.decipheredStore();
        QVERIFY(committed.find("SN2=Shop\n") != std::string::npos);
        QVERIFY(committed.find("PW2=two\n") != std::string::npos);
        QVERIFY(committed.find("PW1=changed here\n") != std::string::npos);
        QVERIFY(session.close());
    }

    // The run of a save fails late, and a sync tool put another version in place meanwhile:
    // the restored working copy does not go in over it; it is merged as at any save.
    // Should the merge's own commit fail too, without touching the store, the version stays
    // as it is for the next look.
    void aFailedSaveMergesAVersionThatCameInMeanwhile_data() {
        QTest::addColumn<bool>("mergeFails");
        QTest::newRow("the merge saved") << false;
        QTest::newRow("the merge failing too") << true;
    }

    void aFailedSaveMergesAVersionThatCameInMeanwhile() {
        QFETCH(bool, mergeFails);
        OpenStore open(kStart);
        open.folder().failCommitsAfterReplacing(true);
        open.folder().replaceStoreAfterNextCommit(kTwoRecords);
        if (mergeFails)
            open.folder().write("then.fail.always", "");
        const IniEntry change[] = {{"Web", "PW1", "not saved"}};
        QVERIFY(!open.session().save(change));
        QVERIFY(open.committedValue("Web", "PW2") == std::optional<std::string>("two"));
        QVERIFY(open.committedValue("Web", "PW1") == std::optional<std::string>("one"));
        if (mergeFails) {
            QVERIFY(open.storeContent() == kTwoRecords);
            std::filesystem::remove(open.folder().file("fail.always"));
            QVERIFY(open.session().close());
            QVERIFY(open.storeContent().find("SN2=Shop") != std::string::npos);
        } else {
            QVERIFY(open.storeContent() == open.workingCopy());
        }
    }

    void aStoreStillBeingWrittenIsLookedAtAgain() {
        OpenStore open(kStart);
        const auto store = open.folder().file("Tessarind.ini");
        // Cut while the first look finds it; whole by the second.
        open.folder().replaceStore(kTwoRecords.substr(0, 30));
        int pauses = 0;
        open.session().setPause([&](std::chrono::milliseconds) {
            if (++pauses == 1)
                open.folder().replaceStore(kTwoRecords);
        });
        const MergeReport report = open.session().mergeFrom(store);
        QCOMPARE(report.kind, MergeReport::Kind::Merged);
        QCOMPARE(pauses, 1);
        QCOMPARE(report.recordsIn, 1);
    }

    // The points where the session looks at its store by itself: a save, the end, an
    // unlock; each merges a store replaced under it.
    void aReplacedStoreIsMergedAtTheNextSaveInOneCommit() {
        OpenStore open(kStart);
        std::vector<MergeReport> told;
        open.session().setMergeNotice([&](const MergeReport& report) { told.push_back(report); });
        open.folder().replaceStore(kTwoRecords);
        // An add dialog writes at the count it was handed: the record that came in follows.
        const IniEntry add[] = {
            {"Web", "SN2", "Club"}, {"Web", "PW2", "three"}, {"Web", "Number", "2"}};
        QVERIFY(open.session().save(add));
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(told.front().recordsIn, 1);
        QVERIFY(open.committedValue("Web", "SN2") == std::optional<std::string>("Club"));
        QVERIFY(open.committedValue("Web", "SN3") == std::optional<std::string>("Shop"));
        QVERIFY(open.storeContent() == open.workingCopy());
        // Known now: the next save merges nothing.
        const IniEntry change[] = {{"Web", "PW1", "changed"}};
        QVERIFY(open.session().save(change));
        QCOMPARE(told.size(), std::size_t(1));
    }

    void anImportThatFindsTheStoreReplacedMergesAfterItsBlock() {
        OpenStore open(kStart);
        open.folder().replaceStore(kTwoRecords);
        // An import appends its records as a block of lines at the count it read.
        tessarind::platform::IniAppend import;
        import.blocks.push_back({"Web", "SN2=Club\nPW2=three\nSN3=Gym\nPW3=four\n"});
        import.entries.push_back({"Web", "Number", "3"});
        QVERIFY(open.session().save(import));
        QCOMPARE(open.committedValue("Web", "Number"), std::optional<std::string>("4"));
        QVERIFY(open.committedValue("Web", "SN2") == std::optional<std::string>("Club"));
        QVERIFY(open.committedValue("Web", "SN3") == std::optional<std::string>("Gym"));
        QVERIFY(open.committedValue("Web", "SN4") == std::optional<std::string>("Shop"));
        QVERIFY(open.committedValue("Web", "PW4") == std::optional<std::string>("two"));
        QVERIFY(open.storeContent() == open.workingCopy());
        // The imported records count as held: the store put back as it was before the
        // import brings nothing in.
        open.folder().replaceStore(open.storeContent());
        QCOMPARE(open.session().mergeFrom(open.folder().file("Tessarind.ini")).kind,
                 MergeReport::Kind::NothingNew);
    }

    void aDeleteThatFindsTheStoreReplacedMergesAfterItsMoves() {
        OpenStore open(kTwoRecords);
        std::string elsewhere = kTwoRecords;
        elsewhere.replace(elsewhere.find("Number=2"), 8, "Number=3");
        elsewhere += "SN3=Club\nPW3=three\n";
        open.folder().replaceStore(elsewhere);
        const tessarind::records::RecordBatch remove =
            tessarind::records::deleteRecord(tessarind::records::webCategory(), 1, 2);
        QVERIFY(open.session().save(remove));
        // Bank is deleted here (a merge deletes nothing, but this is no merge), Shop moved up
        // and the record that came in follows it.
        QCOMPARE(open.committedValue("Web", "Number"), std::optional<std::string>("2"));
        QVERIFY(open.committedValue("Web", "SN1") == std::optional<std::string>("Shop"));
        QVERIFY(open.committedValue("Web", "SN2") == std::optional<std::string>("Club"));
        QVERIFY(open.storeContent() == open.workingCopy());
    }

    void aReplacedStoreIsMergedAtTheEnd() {
        auto open = std::make_unique<OpenStore>(kStart);
        int told = 0;
        open->session().setMergeNotice(
            [&](const MergeReport& report) { told += report.recordsIn; });
        open->folder().replaceStore(kTwoRecords);
        QVERIFY(open->session().close());
        QCOMPARE(told, 1);
        QCOMPARE(open->committedValue("Web", "Number"), std::optional<std::string>("2"));
        QVERIFY(open->committedValue("Web", "PW2") == std::optional<std::string>("two"));
    }

    void aStoreTouchedButNotChangedIsNoNews() {
        OpenStore open(kStart);
        int told = 0;
        open.session().setMergeNotice([&](const MergeReport&) { ++told; });
        // Copied back as it was: another file with the same bytes.
        open.folder().replaceStore(kStart);
        QCOMPARE(open.session().mergeChangedStore().kind, MergeReport::Kind::NothingNew);
        const IniEntry change[] = {{"Web", "PW1", "changed"}};
        QVERIFY(open.session().save(change));
        QCOMPARE(told, 0);
    }

    // An unlock, or an end that comes while still locked (a signal, the lock screen's exit).
    void aStoreReplacedWhileLockedIsMergedAtUnlockOrEnd_data() {
        QTest::addColumn<bool>("removed"); // otherwise an old copy with a new record is put back
        QTest::addColumn<bool>("endsLocked");
        QTest::newRow("an old copy with a record added elsewhere, unlock") << false << false;
        QTest::newRow("removed, unlock") << true << false;
        QTest::newRow("an old copy with a record added elsewhere, end") << false << true;
        QTest::newRow("removed, end") << true << true;
    }

    void aStoreReplacedWhileLockedIsMergedAtUnlockOrEnd() {
        QFETCH(bool, removed);
        QFETCH(bool, endsLocked);
        OpenStore open(kStart);
        const IniEntry change[] = {{"Web", "PW1", "saved before the lock"}};
        QVERIFY(open.session().save(change));
        QVERIFY(open.session().lock());
        if (removed)
            std::filesystem::remove(open.folder().file("Tessarind.ini"));
        else
            open.folder().replaceStore(kTwoRecords);
        if (endsLocked) {
            QVERIFY(open.session().close());
            QVERIFY(!std::filesystem::exists(open.folder().file("Tessarind.tmp")));
        } else {
            QVERIFY(open.session().unlock());
            QVERIFY(open.storeContent() == open.workingCopy());
        }
        QVERIFY(open.committedValue("Web", "PW1") ==
                std::optional<std::string>("saved before the lock"));
        QCOMPARE(open.committedValue("Web", "Number"),
                 std::optional<std::string>(removed ? "1" : "2"));
    }
};

QTEST_GUILESS_MAIN(MergeFromTest)
#include "tst_mergefrom.moc"
