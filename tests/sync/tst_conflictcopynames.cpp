/*
 * Runs a table of bare file names through conflictCopyOfStore and compares the tool it reports, or
 * none, with the expected one. QTest calls the test slot once for each row of its _data partner,
 * so a new name shape needs only a new row. The first rows are copies of Tessarind.ini as the
 * tools name them; the rows typed as none must stay unclaimed.
 */
#include "sync/ConflictCopyName.h"

#include <QTest>

using tessarind::platform::SyncTool;
using tessarind::sync::conflictCopyOfStore;

// QTest keeps the table's values by meta-type, so the optional must be declared here, at global
// scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::optional<SyncTool>)

class TestConflictCopyNames : public QObject {
    Q_OBJECT
private slots:
    void recognisesEachToolsShape_data();
    void recognisesEachToolsShape();
};

void TestConflictCopyNames::recognisesEachToolsShape_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<SyncTool>>("tool");
    // Typed like the column: QTest checks a streamed value's type against its column, so a bare
    // std::nullopt would not fit.
    const std::optional<SyncTool> none;

    QTest::newRow("syncthing") << "Tessarind.sync-conflict-20261225-101500-ABCDEFG.ini"
                               << std::optional(SyncTool::Syncthing);
    QTest::newRow("syncthing with a digit in the device id")
        << "Tessarind.sync-conflict-20261225-101500-7XQ2ZRA.ini"
        << std::optional(SyncTool::Syncthing);
    QTest::newRow("nextcloud") << "Tessarind (conflicted copy 2026-12-25 101500).ini"
                               << std::optional(SyncTool::Nextcloud);
    QTest::newRow("nextcloud with the user's name")
        << "Tessarind (conflicted copy alice 2026-12-25 101500).ini"
        << std::optional(SyncTool::Nextcloud);
    // Expected as Nextcloud: both clients share one SyncTool value.
    QTest::newRow("owncloud, older clients")
        << "Tessarind_conflict-20261225-101500.ini" << std::optional(SyncTool::Nextcloud);
    QTest::newRow("dropbox") << "Tessarind (alice's conflicted copy 2026-12-25).ini"
                             << std::optional(SyncTool::Dropbox);
    // The device's name itself holds a closing bracket and an "'s", so a match that stops at the
    // first of either would miss this copy.
    QTest::newRow("dropbox, a device's name with blanks and brackets")
        << "Tessarind (Alice (work)'s Laptop's conflicted copy 2026-12-25).ini"
        << std::optional(SyncTool::Dropbox);
    // toStdString gives UTF-8, in which this apostrophe is three bytes, not one.
    QTest::newRow("dropbox, a typeset apostrophe")
        << QString::fromUtf8("Tessarind (alice\u2019s conflicted copy 2026-12-25).ini")
        << std::optional(SyncTool::Dropbox);
    QTest::newRow("dropbox, the second copy of the day")
        << "Tessarind (alice's conflicted copy 2026-12-25 (1)).ini"
        << std::optional(SyncTool::Dropbox);

    // What lies in the folder anyway, and near misses that are someone else's file.
    QTest::newRow("the store") << "Tessarind.ini" << none;
    QTest::newRow("the working copy") << "Tessarind.tmp" << none;
    QTest::newRow("a commit's unfinished store") << "Tessarind.ini.new" << none;
    QTest::newRow("a store kept as unreadable")
        << "Tessarind.ini.unreadable-20261225-101500" << none;
    QTest::newRow("a copy of the working copy")
        << "Tessarind.sync-conflict-20261225-101500-ABCDEFG.tmp" << none;
    QTest::newRow("another program's store")
        << "Other.sync-conflict-20261225-101500-ABCDEFG.ini" << none;
    QTest::newRow("a name in another case")
        << "tessarind.sync-conflict-20261225-101500-ABCDEFG.ini" << none;
    // 2026125 has seven digits where a date has eight.
    QTest::newRow("a date cut short")
        << "Tessarind.sync-conflict-2026125-101500-ABCDEFG.ini" << none;
    QTest::newRow("a copy the user made") << "Tessarind (copy).ini" << none;
    QTest::newRow("a conflict copy kept under another extension")
        << "Tessarind (alice's conflicted copy 2026-12-25).ini.bak" << none;
    // The whole string must match, so a path with a folder in front is refused.
    QTest::newRow("in a subfolder's name")
        << "backup/Tessarind.sync-conflict-20261225-101500-ABCDEFG.ini" << none;
}

void TestConflictCopyNames::recognisesEachToolsShape() {
    QFETCH(QString, name);
    QFETCH(std::optional<SyncTool>, tool);
    QCOMPARE(conflictCopyOfStore(name.toStdString()), tool);
}

QTEST_GUILESS_MAIN(TestConflictCopyNames)
#include "tst_conflictcopynames.moc"
