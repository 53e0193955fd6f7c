// The pair of sync engines the two-machine tests stand on: a file written on either side
// reaches the other, a change on both at once leaves a conflict copy, a file its folder's
// ignore list names never leaves (and the events show the difference), and stopping the pair
// leaves no process behind.
#include "support/SyncthingPair.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using tessarind::testing::SyncthingPair;

namespace {

constexpr std::chrono::seconds kStartPatience{30};
constexpr int kArrivalMs = 20000;

void write(const QTemporaryDir& folder, const char* name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(folder.filePath(QLatin1String(name)).toStdString()),
                  std::ios::binary | std::ios::trunc)
        << bytes;
}

QByteArray read(const QTemporaryDir& folder, const char* name) {
    QFile file(folder.filePath(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList conflictCopies(const QTemporaryDir& folder) {
    return QDir(folder.path()).entryList({QStringLiteral("there.sync-conflict-*.txt")});
}

} // namespace

class SyncthingPairTest : public QObject {
    Q_OBJECT

private slots:
    void filesTravelBothWaysAndIgnoredOnesNever() {
        QTemporaryDir first;
        QTemporaryDir second;
        for (const QTemporaryDir* folder : {&first, &second}) {
            QVERIFY(folder->isValid());
            write(*folder, ".stignore", "/kept-here.txt\n");
        }
        qint64 processes[2] = {};
        {
            SyncthingPair pair(first.path().toStdString(), second.path().toStdString());
            const QString failure = pair.start(kStartPatience);
            if (!failure.isEmpty())
                QSKIP(qPrintable(QStringLiteral("the sync engine cannot start: ") + failure));
            for (int side = 0; side < 2; ++side)
                processes[side] = pair.instance(side).processId();

            write(first, "there.txt", "from the first");
            write(first, "kept-here.txt", "never leaves");
            QTRY_COMPARE_WITH_TIMEOUT(read(second, "there.txt"), QByteArray("from the first"),
                                      kArrivalMs);
            write(second, "there.txt", "changed on the second");
            QTRY_COMPARE_WITH_TIMEOUT(read(first, "there.txt"), QByteArray("changed on the second"),
                                      kArrivalMs);
            // Changed on both sides at once: one version wins, the other is kept as a
            // conflict copy beside it, as on a real pair of machines.
            write(first, "there.txt", "both, the first");
            write(second, "there.txt", "both, the second");
            QTRY_VERIFY_WITH_TIMEOUT(!conflictCopies(first).isEmpty() &&
                                         conflictCopies(first) == conflictCopies(second),
                                     kArrivalMs);
            QVERIFY2(pair.waitInSync(std::chrono::seconds(20)), qPrintable(pair.log()));

            QVERIFY(!QFile::exists(second.filePath(QStringLiteral("kept-here.txt"))));
            const QString folder = QLatin1String(SyncthingPair::kFolderId);
            for (int side = 0; side < 2; ++side) {
                QVERIFY(pair.instance(side).indexHolds(folder, QStringLiteral("there.txt")));
                QVERIFY(!pair.instance(side).indexHolds(folder, QStringLiteral("kept-here.txt")));
            }
            // The events name what travelled, and nothing that stayed.
            QVERIFY2(pair.seenNames().contains(QStringLiteral("there.txt")),
                     qPrintable(pair.seenPaths().join('\n')));
            QVERIFY2(!pair.seenNames().contains(QStringLiteral("kept-here.txt")),
                     qPrintable(pair.seenPaths().join('\n')));
        }
        // Both engines ended with the pair.
        for (qint64 process : processes) {
            QVERIFY(process > 0);
            QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(process)));
        }
    }
};

QTEST_GUILESS_MAIN(SyncthingPairTest)
#include "tst_syncthingpair.moc"
