#include "support/UnansweredDisk.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <linux/fuse.h>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace tessarind::testing {
namespace {

// What the kernel may send at once; it refuses a smaller read.
constexpr std::size_t kRequestBuffer = 1 << 20;

// Reads one request within `limit`: its header, or none.
bool readRequest(int fuse, std::chrono::milliseconds limit, fuse_in_header& header) {
    pollfd watch{fuse, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(limit.count())) != 1)
        return false;
    std::vector<char> request(kRequestBuffer);
    const ssize_t got = ::read(fuse, request.data(), request.size());
    if (got < static_cast<ssize_t>(sizeof header))
        return false;
    std::copy_n(request.data(), sizeof header, reinterpret_cast<char*>(&header));
    return true;
}

// The kernel's first request opens the connection: the one request answered.
bool answerInit(int fuse) {
    fuse_in_header header{};
    if (!readRequest(fuse, std::chrono::milliseconds(5000), header) || header.opcode != FUSE_INIT)
        return false;
    struct {
        fuse_out_header header;
        fuse_init_out init;
    } reply{};
    reply.header.len = sizeof reply;
    reply.header.unique = header.unique;
    reply.init.major = FUSE_KERNEL_VERSION;
    reply.init.minor = FUSE_KERNEL_MINOR_VERSION;
    reply.init.max_write = 4096;
    return ::write(fuse, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
}

} // namespace

UnansweredDisk::UnansweredDisk() {
    if (!dir_.isValid())
        return;
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return;
    const std::string options = "fd=" + std::to_string(fuse) +
                                ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                ",group_id=" + std::to_string(::getgid());
    if (::mount("tessarind-unanswered", path().c_str(), "fuse", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        ::close(fuse);
        return;
    }
    if (!answerInit(fuse)) {
        ::close(fuse);
        ::umount2(path().c_str(), MNT_DETACH);
        return;
    }
    fuse_ = fuse;
}

UnansweredDisk::~UnansweredDisk() {
    if (fuse_ < 0)
        return;
    // The last descriptor of the connection closed: every request still held fails.
    ::close(fuse_);
    ::umount2(path().c_str(), MNT_DETACH);
}

pid_t UnansweredDisk::holdNextRequest(std::chrono::milliseconds limit) {
    fuse_in_header header{};
    if (fuse_ < 0 || !readRequest(fuse_, limit, header))
        return -1;
    return static_cast<pid_t>(header.pid);
}

char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // "pid (name) S ...": the name may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '\0';
}

} // namespace tessarind::testing
