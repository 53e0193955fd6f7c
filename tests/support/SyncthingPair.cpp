/*
 * Runs two SyncthingInstance processes as each other's peers and answers for the pair by asking
 * both sides. start() goes through a fixed order: keys, ports, configuration and launch, sharing,
 * then the wait for a connection. The keys come first because each side shares with the device ID
 * of the other. waitInSync() and isInSync() rest on that sharing, since they ask about kFolderId.
 */
#include "support/SyncthingPair.h"

#include <QDeadlineTimer>
#include <QTest>

#include <utility>

namespace tessarind::testing {

SyncthingPair::SyncthingPair(std::filesystem::path first, std::filesystem::path second)
    : folders_{std::move(first), std::move(second)} {
    for (auto& instance : instances_)
        instance = std::make_unique<SyncthingInstance>();
}

QString SyncthingPair::start(std::chrono::milliseconds patience) {
    if (!isAvailable())
        return QStringLiteral("the sync engine (syncthing) is not installed");
    // One deadline spans all the steps: with a patience of 30 s, if 12 s are gone when the second
    // engine starts, it gets 18 s.
    const QDeadlineTimer deadline(patience);
    for (auto& instance : instances_) {
        if (instance->generate().isEmpty())
            return QStringLiteral("the sync engine could not create its keys:\n") + log();
    }
    // Asked for in one call, since only the ports of one call are sure to be distinct.
    const QList<quint16> ports = SyncthingInstance::freeLoopbackPorts(4);
    if (ports.size() != 4)
        return QStringLiteral("no free loopback ports");
    // Side 0 takes ports[0] and ports[1], side 1 ports[2] and ports[3]: REST interface first, then
    // listener.
    for (int side = 0; side < 2; ++side)
        instance(side).usePorts(ports[2 * side], ports[2 * side + 1]);
    for (auto& instance : instances_) {
        instance->configure();
        if (!instance->start(std::chrono::milliseconds(deadline.remainingTime())))
            return QStringLiteral("the sync engine did not start:\n") + log();
    }
    // A second loop, because share() needs a started engine.
    for (int side = 0; side < 2; ++side) {
        SyncthingInstance& peer = instance(1 - side);
        if (!instance(side).share(QLatin1String(kFolderId),
                                  folders_[static_cast<std::size_t>(side)], peer.deviceId(),
                                  peer.listenAddress()))
            return QStringLiteral("the sync engine did not take the shared folder:\n") + log();
    }
    while (!(instance(0).isConnectedTo(instance(1).deviceId()) &&
             instance(1).isConnectedTo(instance(0).deviceId()))) {
        if (deadline.hasExpired())
            return QStringLiteral("the two sync engines did not connect:\n") + log();
        QTest::qWait(100);
    }
    return {};
}

void SyncthingPair::stop() {
    for (auto& instance : instances_)
        instance->stop();
}

bool SyncthingPair::waitInSync(std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience);
    // rescan() returns once its scan is done, so files written before this call are counted by the
    // first isInSync() below.
    for (auto& instance : instances_) {
        if (!instance->rescan(QLatin1String(kFolderId)))
            return false;
    }
    while (!isInSync()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool SyncthingPair::isInSync() {
    const QString folder = QLatin1String(kFolderId);
    return instance(0).isInSyncWith(folder, instance(1).deviceId()) &&
           instance(1).isInSyncWith(folder, instance(0).deviceId());
}

QStringList SyncthingPair::seenPaths() const {
    QStringList seen;
    for (std::size_t side = 0; side < instances_.size(); ++side) {
        // The two-argument arg() fills both places in one pass, so a path holding "%3" stays as it
        // is.
        for (const SyncthingInstance::SeenPath& path : instances_[side]->seenPaths())
            seen.append(QStringLiteral("%1: %2 %3").arg(side).arg(path.event, path.path));
    }
    return seen;
}

QStringList SyncthingPair::seenNames() const {
    QStringList names;
    for (const auto& instance : instances_) {
        for (const SyncthingInstance::SeenPath& path : instance->seenPaths()) {
            // Keeps the first sighting, so the first engine's names lead.
            if (!names.contains(path.path))
                names.append(path.path);
        }
    }
    return names;
}

QString SyncthingPair::log() {
    return QStringLiteral("--- first engine ---\n") + instance(0).log() +
           QStringLiteral("--- second engine ---\n") + instance(1).log();
}

} // namespace tessarind::testing
