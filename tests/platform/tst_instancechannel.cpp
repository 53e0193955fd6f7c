// The channel between a running instance and a later start: the request reaches a listener
// of this user's in a private runtime folder and is answered; a stale socket is replaced, a
// live one is left alone; nothing listens or asks in a folder that others can enter; a peer
// with another request, or of another user, is hung up on.
#include "platform/InstanceChannel.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using tessarind::platform::askRunningInstanceToShow;
using tessarind::platform::InstanceListener;
using tessarind::platform::instanceSocketPath;
using namespace std::chrono_literals;

class TestInstanceChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void socketNamesDependOnTheFolderOnly();
    void aRequestIsAnsweredByTheListener();
    void nobodyListeningIsNoAnswer();
    void aStaleSocketIsReplacedAndALiveOneKept();
    void aFolderOthersCanEnterCarriesNothing();
    void anotherRequestIsHungUpOn();
    void aPeerOfAnotherUserIsHungUpOn();

private:
    std::filesystem::path socket() const {
        return instanceSocketPath(runtime_->path().toStdString(), "/home/robin/My Tessarind");
    }
    // Lets `listener` accept the peers that come, as the window's event loop does, until one
    // asks to show; false when none did within a few seconds.
    static bool acceptOne(InstanceListener& listener) {
        pollfd waiting{listener.descriptor(), POLLIN, 0};
        for (int patience = 3000; ::poll(&waiting, 1, patience) == 1; patience = 100) {
            if (listener.acceptRequestToShow())
                return true;
        }
        return false;
    }

    std::unique_ptr<QTemporaryDir> runtime_;
};

namespace {

// A raw peer: connects to `path` and sends `bytes`; returns the socket, or -1.
int rawPeer(const std::filesystem::path& path, const char* bytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    ::send(fd, bytes, std::strlen(bytes), MSG_NOSIGNAL);
    return fd;
}

// True when the peer's socket was closed without a byte of answer (a reset, when the
// request was left unread).
bool hungUp(int fd) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

} // namespace

void TestInstanceChannel::init() {
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    QVERIFY(::chmod(runtime_->path().toLocal8Bit().constData(), 0700) == 0);
}

void TestInstanceChannel::socketNamesDependOnTheFolderOnly() {
    const auto name = [](const char* folder) {
        return instanceSocketPath("/run/user/1000", folder);
    };
    QCOMPARE(name("/a/b"), name("/a/b"));
    QCOMPARE(name("/a/b/"), name("/a/b/"));
    QVERIFY(name("/a/b") != name("/a/c"));
    QVERIFY(name("/a/b") != name("/a/B"));
    QCOMPARE(name("/a/b").parent_path(), std::filesystem::path("/run/user/1000"));
    // A long folder still gives a name that fits a socket address.
    const std::string deep = "/" + std::string(300, 'x');
    QVERIFY(name(deep.c_str()).native().size() < sizeof(sockaddr_un::sun_path));
}

void TestInstanceChannel::aRequestIsAnsweredByTheListener() {
    InstanceListener listener(socket());
    QVERIFY(listener.isListening());
    for (int start = 0; start < 2; ++start) {
        auto asked = std::async(std::launch::async,
                                [this] { return askRunningInstanceToShow(socket(), 5000ms); });
        QVERIFY(acceptOne(listener));
        QVERIFY(asked.get());
    }
}

void TestInstanceChannel::nobodyListeningIsNoAnswer() {
    QVERIFY(!askRunningInstanceToShow(socket(), 5000ms));
    {
        InstanceListener listener(socket());
        QVERIFY(listener.isListening());
        // A listener that never answers: the asker gives up after its patience.
        QVERIFY(!askRunningInstanceToShow(socket(), 100ms));
    }
    // The listener took its socket file with it.
    QVERIFY(!std::filesystem::exists(socket()));
}

void TestInstanceChannel::aStaleSocketIsReplacedAndALiveOneKept() {
    // A socket file whose listener died without removing it.
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket().c_str(), sizeof(address.sun_path) - 1);
        QVERIFY(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0);
        ::close(stale);
    }
    QVERIFY(std::filesystem::is_socket(socket()));
    InstanceListener listener(socket());
    QVERIFY(listener.isListening());

    // A second listener for the same name finds the first answering and leaves it be.
    {
        InstanceListener second(socket());
        QVERIFY(!second.isListening());
    }
    auto asked = std::async(std::launch::async,
                            [this] { return askRunningInstanceToShow(socket(), 5000ms); });
    QVERIFY(acceptOne(listener));
    QVERIFY(asked.get());

    // Nor is a file that is not a socket taken away.
    std::filesystem::remove(socket());
    { std::ofstream(socket()) << "not a socket"; }
    QVERIFY(!InstanceListener(socket()).isListening());
    QVERIFY(std::filesystem::is_regular_file(socket()));
}

void TestInstanceChannel::aFolderOthersCanEnterCarriesNothing() {
    InstanceListener listener(socket());
    QVERIFY(listener.isListening());
    QVERIFY(::chmod(runtime_->path().toLocal8Bit().constData(), 0755) == 0);
    QVERIFY(!askRunningInstanceToShow(socket(), 1000ms));
    std::filesystem::remove(socket());
    QVERIFY(!InstanceListener(socket()).isListening());
}

void TestInstanceChannel::anotherRequestIsHungUpOn() {
    InstanceListener listener(socket());
    QVERIFY(listener.isListening());
    for (const char* request : {"tessarind quit\n", "tessarind sho", ""}) {
        const int peer = rawPeer(socket(), request);
        QVERIFY(peer >= 0);
        // Nothing more comes: a short request is not waited for.
        ::shutdown(peer, SHUT_WR);
        QVERIFY2(!acceptOne(listener), request);
        QVERIFY(hungUp(peer));
        ::close(peer);
    }
}

void TestInstanceChannel::aPeerOfAnotherUserIsHungUpOn() {
    if (::geteuid() != 0)
        QSKIP("needs root, to connect as another user");
    InstanceListener listener(socket());
    QVERIFY(listener.isListening());
    const pid_t child = ::fork();
    if (child == 0) {
        // Another effective user, which the peer credentials carry; the file system still
        // seen as root, so that the private folder lets the connect through at all.
        if (::setresuid(0, 65534, 0) != 0)
            ::_exit(3);
        ::setfsuid(0);
        const int peer = rawPeer(socket(), "tessarind show\n");
        ::_exit(peer < 0 ? 4 : hungUp(peer) ? 0 : 5);
    }
    QVERIFY(child > 0);
    QVERIFY(!acceptOne(listener));
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
