/*
 * Runs a Syncthing engine as a child process and drives it over its REST interface on the
 * loopback. generate() yields the device ID, which configure() writes into the configuration
 * together with the ports from usePorts() and the random API key; only then can start() bring the
 * engine up, and share() needs it running. Requests go through call(), which blocks on a nested
 * event loop. Beside them a chain of event polls, begun by start() and ended by stop(), collects
 * the paths that the engine reports.
 */
#include "support/SyncthingInstance.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/prctl.h>
#include <vector>

namespace tessarind::testing {

namespace {

// The events that name a path: a change the instance found in its own folder, and one it
// took from its peer (announced, then pulled item by item).
const QString kPathEvents =
    QStringLiteral("LocalChangeDetected,RemoteChangeDetected,ItemStarted,ItemFinished");

// Letters and digits only, so configure() can put the key into the XML without escaping. The
// alphabet leaves out l, I, O, 0 and 1.
QString randomApiKey() {
    static const QString letters =
        QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString key;
    for (int i = 0; i < 32; ++i)
        key += letters.at(QRandomGenerator::system()->bounded(letters.size()));
    return key;
}

// The environment of the engine: no proxy of the test's (nothing is to be dialled but the
// peer), no upgrade and no monitor process that would outlive a kill.
QProcessEnvironment engineEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"})
        environment.remove(QLatin1String(name));
    // Anything the engine derives from HOME lands in the instance's own folder and not in the
    // user's.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    return environment;
}

// The engine dies with the test process, whatever ends it.
void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

SyncthingInstance::SyncthingInstance() : apiKey_(randomApiKey()) {
    // A proxy set for the whole application would otherwise apply to these loopback requests too.
    network_.setProxy(QNetworkProxy::NoProxy);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setProcessEnvironment(engineEnvironment(home_.path()));
    process_.setChildProcessModifier(dieWithParent);
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
}

SyncthingInstance::~SyncthingInstance() {
    // Has to happen while the members still exist: the shutdown request uses network_, and the
    // wait uses process_.
    stop();
}

QString SyncthingInstance::executable() {
    return QStandardPaths::findExecutable(QStringLiteral("syncthing"));
}

// Listening on port 0 lets the system choose a free port. The listeners close on return, which
// frees the ports for the engines to bind. If one listen fails the list is empty, never shorter
// than asked.
QList<quint16> SyncthingInstance::freeLoopbackPorts(int count) {
    // All held open until every one is chosen, so that no two are the same.
    std::vector<std::unique_ptr<QTcpServer>> held;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::LocalHost, 0))
            return {};
        ports.append(server->serverPort());
        held.push_back(std::move(server));
    }
    return ports;
}

// Runs the engine's "generate" command to its end, at most 30 s before it is killed, and picks the
// device ID out of its output. The result is empty when the command fails or prints no ID; the
// output is kept for log() either way.
QString SyncthingInstance::generate() {
    QProcess generator;
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.setProcessEnvironment(engineEnvironment(home_.path()));
    generator.setChildProcessModifier(dieWithParent);
    generator.start(executable(),
                    {QStringLiteral("generate"), QStringLiteral("--home"), home_.path(),
                     QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    if (!generator.waitForFinished(30000)) {
        generator.kill();
        generator.waitForFinished();
    }
    const QByteArray out = generator.readAll();
    output_ += out;
    // One group of seven characters and seven more, each after a dash: 8 * 7 + 7 = 63 characters.
    static const QRegularExpression id(QStringLiteral("[A-Z0-9]{7}(-[A-Z0-9]{7}){7}"));
    const QRegularExpressionMatch match = id.match(QString::fromUtf8(out));
    deviceId_ = generator.exitCode() == 0 && match.hasMatch() ? match.captured() : QString();
    return deviceId_;
}

void SyncthingInstance::usePorts(quint16 guiPort, quint16 listenPort) {
    guiPort_ = guiPort;
    listenPort_ = listenPort;
}

QString SyncthingInstance::listenAddress() const {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(listenPort_);
}

// Needs the device ID and both ports to be set already, since they are copied into the text here;
// a later change to them does not reach the file.
void SyncthingInstance::configure() {
    // Everything that could reach past the loopback is off; the reconnection interval is
    // short so that the two find each other at once. What is not named takes its default.
    const QString config =
        QStringLiteral("<configuration version=\"36\">\n"
                       "  <device id=\"%1\" name=\"self\"><address>dynamic</address></device>\n"
                       "  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%2</address>"
                       "<apikey>%3</apikey></gui>\n"
                       "  <options>\n"
                       "    <listenAddress>%4</listenAddress>\n"
                       "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                       "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                       "    <relaysEnabled>false</relaysEnabled>\n"
                       "    <natEnabled>false</natEnabled>\n"
                       "    <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
                       "    <urAccepted>-1</urAccepted>\n"
                       "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                       "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                       "    <startBrowser>false</startBrowser>\n"
                       "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                       "  </options>\n"
                       "</configuration>\n")
            .arg(deviceId_)
            .arg(guiPort_)
            .arg(apiKey_, listenAddress());
    // Truncating replaces any configuration already in the home folder. The stream is flushed and
    // closed when the method returns, so start() finds the file complete.
    std::ofstream out(std::filesystem::path(home_.path().toStdString()) / "config.xml",
                      std::ios::binary | std::ios::trunc);
    out << config.toStdString();
}

// Registers the peer and then the folder, and gives true only if the engine answered 200 to both.
// Each of two instances has to do this with the other's ID and address before they can sync.
bool SyncthingInstance::share(const QString& folderId, const std::filesystem::path& folder,
                              const QString& peerId, const QString& peerAddress) {
    // Through the REST interface, which gives every setting not named here its default (the
    // configuration file leaves a folder's unnamed settings at zero: no conflict copies).
    const QJsonObject peer{{"deviceID", peerId},
                           {"name", QStringLiteral("peer")},
                           {"addresses", QJsonArray{peerAddress}}};
    const QJsonObject shared{{"id", folderId},
                             {"label", folderId},
                             {"path", QString::fromStdString(folder.string())},
                             {"type", QStringLiteral("sendreceive")},
                             {"rescanIntervalS", 2},
                             {"fsWatcherEnabled", true},
                             {"fsWatcherDelayS", 1},
                             {"devices", QJsonArray{QJsonObject{{"deviceID", deviceId_}},
                                                    QJsonObject{{"deviceID", peerId}}}}};
    int status = 0;
    // The peer goes first because the folder's device list refers to it. Without an HTTP answer
    // the status is 0, which fails the check below like any other code but 200.
    call("PUT", QStringLiteral("/rest/config/devices/") + peerId, {}, std::chrono::seconds(10),
         &status, QJsonDocument(peer).toJson());
    if (status != 200)
        return false;
    call("PUT", QStringLiteral("/rest/config/folders/") + folderId, {}, std::chrono::seconds(10),
         &status, QJsonDocument(shared).toJson());
    return status == 200;
}

// Starts the engine and pings it until the REST interface answers. On false the process may still
// be running, for instance when it was only slow; stop() or the destructor ends it.
bool SyncthingInstance::start(std::chrono::milliseconds patience) {
    // Set before the process starts, so that the time spent starting counts against the same
    // patience as the pings.
    const QDeadlineTimer deadline(patience);
    process_.start(executable(), {QStringLiteral("serve"), QStringLiteral("--home"), home_.path(),
                                  QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                                  QStringLiteral("--no-upgrade")});
    if (!process_.waitForStarted(static_cast<int>(patience.count())))
        return false;
    // An engine that exits early, say over a bad configuration, ends the wait at once.
    while (!deadline.hasExpired() && isRunning()) {
        const std::optional<QJsonDocument> ping =
            call("GET", QStringLiteral("/rest/system/ping"), {}, std::chrono::seconds(1));
        if (ping && ping->object().value(QStringLiteral("ping")).toString() == "pong") {
            // The events of a filter are kept from its first request on: ask at once.
            watching_ = true;
            pollEvents();
            return true;
        }
        // Keeps the event loop turning between pings, so the engine's output is still collected.
        QTest::qWait(100);
    }
    return false;
}

// Asks the engine to shut down and kills it if it does not. At worst this takes 4 s for the
// request (3 s and the extra second in call()), 5 s for the exit and 5 s after the kill: 14 s.
void SyncthingInstance::stop() {
    // Cleared before the abort, because aborting finishes the reply and so runs takeEvents(),
    // which would otherwise arrange another poll.
    watching_ = false;
    if (eventPoll_)
        eventPoll_->abort();
    if (!isRunning())
        return;
    call("POST", QStringLiteral("/rest/system/shutdown"), {}, std::chrono::seconds(3));
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool SyncthingInstance::isConnectedTo(const QString& peerId) {
    // A peer that is not listed, or a missing field, gives an empty object at that step and so
    // false at the end.
    const std::optional<QJsonDocument> connections =
        call("GET", QStringLiteral("/rest/system/connections"));
    return connections && connections->object()
                              .value(QStringLiteral("connections"))
                              .toObject()
                              .value(peerId)
                              .toObject()
                              .value(QStringLiteral("connected"))
                              .toBool();
}

bool SyncthingInstance::rescan(const QString& folderId) {
    int status = 0;
    call("POST", QStringLiteral("/rest/db/scan"), QUrlQuery({{"folder", folderId}}),
         std::chrono::seconds(10), &status);
    return status == 200;
}

// Looks from both sides: this instance must be idle with nothing left to fetch, and the peer, as
// far as this instance knows, must need nothing either.
bool SyncthingInstance::isInSyncWith(const QString& folderId, const QString& peerId) {
    const std::optional<QJsonDocument> status =
        call("GET", QStringLiteral("/rest/db/status"), QUrlQuery({{"folder", folderId}}));
    const std::optional<QJsonDocument> peer =
        call("GET", QStringLiteral("/rest/db/completion"),
             QUrlQuery({{"folder", folderId}, {"device", peerId}}));
    if (!status || !peer)
        return false;
    const QJsonObject own = status->object();
    const QJsonObject theirs = peer->object();
    // The default of -1 keeps a missing count from passing as zero. The completion is only a
    // percentage, so the peer's outstanding items and deletions are checked as well.
    return own.value(QStringLiteral("state")).toString() == "idle" &&
           own.value(QStringLiteral("needTotalItems")).toInt(-1) == 0 &&
           theirs.value(QStringLiteral("completion")).toDouble() == 100.0 &&
           theirs.value(QStringLiteral("needItems")).toInt(-1) == 0 &&
           theirs.value(QStringLiteral("needDeletes")).toInt(-1) == 0;
}

bool SyncthingInstance::indexHolds(const QString& folderId, const QString& path) {
    // A request that gets no answer leaves 0 here, which also reads as held.
    int status = 0;
    call("GET", QStringLiteral("/rest/db/file"), QUrlQuery({{"folder", folderId}, {"file", path}}),
         std::chrono::seconds(10), &status);
    // Anything but a plain "not in the index" counts as held, so that an error never passes.
    return status != 404;
}

QString SyncthingInstance::log() {
    // Output is otherwise collected only while an event loop runs; this fetches what has arrived
    // since. Reading consumes it, so nothing is added twice.
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
}

// Sends one request and waits for the answer. Other slots, takeEvents() among them, can run during
// the wait. The result is empty on a network error, an HTTP error or bad JSON, whereas the status
// is set in each case: a 404 gives no document but a status of 404.
std::optional<QJsonDocument> SyncthingInstance::call(const QByteArray& verb, const QString& path,
                                                     const QUrlQuery& query,
                                                     std::chrono::milliseconds patience,
                                                     int* status, const QByteArray& body) {
    // The path is filled in last, so a percent sign in it is not taken for a placeholder.
    QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(guiPort_).arg(path));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("X-API-Key", apiKey_.toUtf8());
    request.setTransferTimeout(static_cast<int>(patience.count()));
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network_.sendCustomRequest(request, verb, body);
    // The transfer timeout counts only time without traffic, while the timer below bounds the
    // whole wait: a patience of 10 s ends after 11 s at the latest. The loop is also the timer's
    // context, so the timer cannot fire once this method has returned.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A second bound of its own, should the transfer timeout not fire.
    QTimer::singleShot(patience + std::chrono::seconds(1), &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // Aborting gives the reply an error, so a wait that ran out ends as an empty result below.
    if (!reply->isFinished())
        reply->abort();
    // Without a response the attribute is missing and the code becomes 0.
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != nullptr)
        *status = code;
    const QByteArray answer = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (!ok)
        return std::nullopt;
    // A success without a body is still a success, but parsing an empty text would report an
    // error.
    if (answer.isEmpty())
        return QJsonDocument();
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// Sends one poll and returns at once; takeEvents() handles the answer and sends the next, so one
// poll is under way at a time. The chain ends when watching_ is cleared or the engine is gone.
void SyncthingInstance::pollEvents() {
    if (!watching_ || !isRunning())
        return;
    QUrl url(QStringLiteral("http://127.0.0.1:%1/rest/events").arg(guiPort_));
    // The engine returns events newer than lastEventId_ and holds the request for up to 1 s if
    // there are none, which paces the chain. The 10 s transfer timeout below leaves ample room for
    // that.
    url.setQuery(QUrlQuery({{"events", kPathEvents},
                            {"since", QString::number(lastEventId_)},
                            {"timeout", QStringLiteral("1")}}));
    QNetworkRequest request(url);
    request.setRawHeader("X-API-Key", apiKey_.toUtf8());
    request.setTransferTimeout(10000);
    eventPoll_ = network_.get(request);
    // The reply is captured by value because eventPoll_ moves on to the next request. With
    // network_ as the context, the handler is dropped once network_ is destroyed.
    QObject::connect(eventPoll_, &QNetworkReply::finished, &network_,
                     [this, reply = eventPoll_.data()] { takeEvents(reply); });
}

void SyncthingInstance::takeEvents(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        for (const QJsonValue value : QJsonDocument::fromJson(reply->readAll()).array()) {
            const QJsonObject event = value.toObject();
            // Moves the mark for the next poll. With the mark at 5, an ItemFinished event with id
            // 7 and item "a.txt" adds that type and path to seen_, and the next poll asks for
            // events since 7.
            lastEventId_ = std::max(lastEventId_, event.value(QStringLiteral("id")).toInteger());
            const QJsonObject data = event.value(QStringLiteral("data")).toObject();
            // The path is under "path" in some events and under "item" in others.
            const QString path = data.contains(QStringLiteral("path"))
                                     ? data.value(QStringLiteral("path")).toString()
                                     : data.value(QStringLiteral("item")).toString();
            seen_.append({event.value(QStringLiteral("type")).toString(), path});
        }
    } else if (watching_) {
        // A failed poll is retried after a breath, not in a tight loop.
        QTimer::singleShot(200, &network_, [this] { pollEvents(); });
        return;
    }
    // A poll aborted by stop() also gets here, and pollEvents() then returns without sending
    // anything.
    pollEvents();
}

} // namespace tessarind::testing
