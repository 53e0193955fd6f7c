/*
 * Passes one fixed request and one fixed answer between two processes of the same user over a Unix
 * stream socket. The socket's name is derived from the program's folder, so instances started from
 * the same folder meet at the same path. The listener binds that path and takes one waiting peer
 * per call; the asking side connects, sends the request and waits a limited time for the answer.
 * Both ends insist on a private parent folder and check the peer's user before any bytes are
 * exchanged. Failures surface only as false or as a listener without a socket.
 */
#include "platform/InstanceChannel.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarind::platform {

namespace {

// Both ends compare these texts byte for byte, and each must fit the 32-byte buffer in receives():
// the request takes 15 bytes, the answer 6.
constexpr std::string_view kRequest = "tessarind show\n";
constexpr std::string_view kAnswer = "shown\n";
// How long the running instance waits for a peer's request: it is sent right after connect.
constexpr std::chrono::milliseconds kRequestPatience{500};

// 64-bit FNV-1a: stable across builds and runs, which a name on disk must be.
std::uint64_t folderHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    // Unsigned, so that a byte above 127 is not sign-extended across the upper bits of the hash.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// A folder of ours that nobody else can enter, as the runtime folder must be.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat() does not follow a link, so a symbolic link to a folder is refused too. Mode 0700
    // passes; 0750 leaves 050 after the mask and fails.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool addressOf(const std::filesystem::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // An equal size is refused as well, because the terminating null needs a place: with the 108
    // bytes Linux gives sun_path, 107 characters is the longest path.
    if (text.empty() || text.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The kernel supplies these credentials, not the peer's messages.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof(credentials) && credentials.uid == ::geteuid();
}

void setReceivePatience(int fd, std::chrono::milliseconds patience) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(patience).count();
    timeval limit{};
    // 1500 ms becomes 1 s and 500000 µs. A limit of zero would mean waiting without end.
    limit.tv_sec = static_cast<time_t>(micros / 1000000);
    limit.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
}

// Reads exactly `expected.size()` bytes (within the socket's patience) and compares them.
bool receives(int fd, std::string_view expected) {
    char buffer[32] = {};
    std::size_t received = 0;
    while (received < expected.size()) {
        // A stream may deliver the text in pieces. Asking only for what is missing keeps later
        // bytes unread and the buffer within bounds.
        const ssize_t got = ::recv(fd, buffer + received, expected.size() - received, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed early; a negative result includes the patience running out.
        if (got <= 0)
            return false;
        received += static_cast<std::size_t>(got);
    }
    return std::string_view(buffer, received) == expected;
}

bool sends(int fd, std::string_view text) {
    while (!text.empty()) {
        // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// A connected socket to `path`, or -1.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    if (!addressOf(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::filesystem::path instanceSocketPath(const std::filesystem::path& runtimeFolder,
                                         const std::filesystem::path& programFolder) {
    char name[64];
    // Normalising makes "/opt/a/../b" and "/opt/b" give one name; links are not resolved. The name
    // is always 33 characters long.
    std::snprintf(name, sizeof(name), "tessarind-%016llx.socket",
                  static_cast<unsigned long long>(folderHash(programFolder.lexically_normal())));
    return runtimeFolder / name;
}

InstanceListener::InstanceListener(std::filesystem::path socketPath)
    : path_(std::move(socketPath)) {
    sockaddr_un address{};
    if (!isPrivateFolder(path_.parent_path()) || !addressOf(path_, address))
        return;
    struct stat existing {};
    if (::lstat(path_.c_str(), &existing) == 0) {
        // Somebody answers there: not ours to take over.
        if (const int other = connectTo(path_); other >= 0) {
            ::close(other);
            return;
        }
        // Nobody answered, so a socket here is taken for a leftover and removed, since bind()
        // fails on an existing name. Anything else stays untouched.
        if (!S_ISSOCK(existing.st_mode) || ::unlink(path_.c_str()) != 0)
            return;
    }
    // Non-blocking, so that accepting returns at once when no peer waits.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    struct stat bound {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 4) != 0 || ::lstat(path_.c_str(), &bound) != 0) {
        ::close(fd);
        return;
    }
    // Set only after every step succeeded; the inode lets the destructor recognise this listener's
    // file.
    fd_ = fd;
    inode_ = bound.st_ino;
}

InstanceListener::~InstanceListener() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    // Only the file this listener made: a later instance may have put its own in its place.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == inode_)
        ::unlink(path_.c_str());
}

bool InstanceListener::acceptRequestToShow() {
    if (fd_ < 0)
        return false;
    // On Linux the accepted socket does not inherit the non-blocking mode, so the receive patience
    // below takes effect.
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return false;
    setReceivePatience(peer, kRequestPatience);
    // The order matters: a foreign user's bytes are never read, and the answer goes out only after
    // the exact request.
    const bool accepted = peerIsThisUser(peer) && receives(peer, kRequest) && sends(peer, kAnswer);
    ::close(peer);
    return accepted;
}

bool askRunningInstanceToShow(const std::filesystem::path& socketPath,
                              std::chrono::milliseconds patience) {
    if (!isPrivateFolder(socketPath.parent_path()))
        return false;
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return false;
    setReceivePatience(fd, patience);
    // True means the listener accepted the request and answered; it answers before its own caller
    // learns of the request.
    const bool shown = peerIsThisUser(fd) && sends(fd, kRequest) && receives(fd, kAnswer);
    ::close(fd);
    return shown;
}

} // namespace tessarind::platform
