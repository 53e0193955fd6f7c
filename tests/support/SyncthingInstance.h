#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <chrono>
#include <filesystem>
#include <optional>

class QNetworkReply;

namespace tessarind::testing {

// One sync engine process of the test's own, kept off every network but the loopback: its
// home (keys, configuration, database) in a temporary folder, its REST interface and its sync
// listener on free loopback ports, discovery, relays, port mapping, usage and crash reports
// and upgrades off, so that nothing tries to reach the internet.
class SyncthingInstance {
public:
    // A path that a folder of the instance saw change or pulled from its peer.
    struct SeenPath {
        QString event; // the event that named it: LocalChangeDetected, ItemStarted, ...
        QString path;
    };

    SyncthingInstance();
    SyncthingInstance(const SyncthingInstance&) = delete;
    SyncthingInstance& operator=(const SyncthingInstance&) = delete;
    // Stops the process (see stop()).
    ~SyncthingInstance();

    // The installed engine, or empty when there is none.
    static QString executable();
    // `count` distinct loopback ports that were free a moment ago.
    static QList<quint16> freeLoopbackPorts(int count);

    // Creates the keys and reads the device ID; empty when that failed.
    QString generate();
    const QString& deviceId() const { return deviceId_; }
    // The loopback ports of its REST interface and its sync listener (see freeLoopbackPorts()).
    void usePorts(quint16 guiPort, quint16 listenPort);
    // The loopback address its peer dials.
    QString listenAddress() const;

    // Writes the configuration it starts with: its own device, ports and API key, and
    // nothing that dials out.
    void configure();

    // Starts the process and waits until its REST interface answers, then starts watching its
    // events. False (see log()) when it did not come up before the deadline.
    bool start(std::chrono::milliseconds patience);
    // Once started: shares `folder` as `folderId` with the peer, which listens at
    // `peerAddress`. Rescans every two seconds and the file watcher with a delay of one
    // second, so that a change reaches the peer within a few seconds.
    bool share(const QString& folderId, const std::filesystem::path& folder, const QString& peerId,
               const QString& peerAddress);
    // Asks it to shut down, and kills it when it has not ended within a few seconds.
    void stop();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }

    // Whether it holds a connection to the peer now.
    bool isConnectedTo(const QString& peerId);
    // Scans the folder now (the call returns once the scan is done).
    bool rescan(const QString& folderId);
    // Whether the folder is idle and needs nothing, and the peer has announced all of it.
    bool isInSyncWith(const QString& folderId, const QString& peerId);
    // Whether the folder's global index (what either side announced) names `path`.
    bool indexHolds(const QString& folderId, const QString& path);

    // Every path its events named so far, in order.
    const QList<SeenPath>& seenPaths() const { return seen_; }
    // What the process wrote, for a failure message.
    QString log();

private:
    // A GET or POST on the REST interface; the parsed body, or none on an error or timeout.
    std::optional<QJsonDocument> call(const QByteArray& verb, const QString& path,
                                      const QUrlQuery& query = {},
                                      std::chrono::milliseconds patience = std::chrono::seconds(10),
                                      int* status = nullptr, const QByteArray& body = {});
    void pollEvents();
    void takeEvents(QNetworkReply* reply);

    QTemporaryDir home_;
    QProcess process_;
    QNetworkAccessManager network_;
    QString apiKey_;
    QString deviceId_;
    quint16 guiPort_ = 0;
    quint16 listenPort_ = 0;
    QByteArray output_;
    QPointer<QNetworkReply> eventPoll_;
    qint64 lastEventId_ = 0;
    bool watching_ = false;
    QList<SeenPath> seen_;
};

} // namespace tessarind::testing
