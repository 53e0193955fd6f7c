// The word a run leaves for the next start: that the last change may be lost, and the notes
// of what a merge at the end brought in, kept side by side and taken once.
#include "store/NextStartNotice.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

using tessarind::store::leaveLastChangeNotice;
using tessarind::store::leaveNextStartNote;
using tessarind::store::takeNextStartNotice;

class NextStartNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void notesAndTheLastChangeWordStayTogetherAndAreTakenOnce() {
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString();
        QVERIFY(leaveNextStartNote(folder, "2 records came in\nfrom another copy."));
        QVERIFY(leaveLastChangeNotice(folder));
        QVERIFY(leaveNextStartNote(folder, "The options came in."));
        // The same note twice is said once.
        QVERIFY(leaveNextStartNote(folder, "The options came in."));
        const auto notice = takeNextStartNotice(folder);
        QVERIFY(notice.lastChangeMayBeLost);
        QCOMPARE(notice.notes, (std::vector<std::string>{"2 records came in from another copy.",
                                                         "The options came in."}));
        QVERIFY(!std::filesystem::exists(folder / "Tessarind.note"));
        const auto again = takeNextStartNotice(folder);
        QVERIFY(!again.lastChangeMayBeLost);
        QVERIFY(again.notes.empty());
    }

    void aNoticeLeftByAnOlderRunStillSaysTheLastChangeMayBeLost() {
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString();
        std::ofstream(folder / "Tessarind.note") << "";
        QVERIFY(takeNextStartNotice(folder).lastChangeMayBeLost);
    }
};

QTEST_GUILESS_MAIN(NextStartNoticeTest)
#include "tst_nextstartnotice.moc"
