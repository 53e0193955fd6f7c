/*
 * Collects the names of a folder's changed entries from a non-blocking inotify descriptor. The
 * descriptor is kept only once the watch is in place; without one, takeChangedNames() returns an
 * empty list. Each call drains the queue and lists a name once, however many events it had.
 */
#include "platform/FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tessarind::platform {

FolderWatch::FolderWatch(const std::filesystem::path& folder) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return;
    // A write that ends, a file renamed in or out, created, removed or given other modes.
    constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                      IN_DELETE | IN_ATTRIB | IN_ONLYDIR | IN_DONT_FOLLOW;
    // Fails where the path is no folder or is itself a link.
    if (::inotify_add_watch(fd, folder.c_str(), kEvents) < 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<std::string> FolderWatch::takeChangedNames() {
    std::vector<std::string> names;
    if (fd_ < 0)
        return names;
    alignas(struct inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // An empty queue ends the loop here with EAGAIN instead of blocking.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            struct inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // Events were lost: anything may have changed, which the empty name says.
            if ((event.mask & IN_Q_OVERFLOW) != 0 &&
                std::find(names.begin(), names.end(), std::string()) == names.end())
                names.emplace_back();
            // An event about the folder itself carries no name and adds nothing here.
            if (event.len > 0) {
                const char* name = buffer + at + sizeof event;
                // The name is padded with null bytes, which event.len counts: "a.csv" may come
                // with a length of 16.
                std::string text(name, ::strnlen(name, event.len));
                if (std::find(names.begin(), names.end(), text) == names.end())
                    names.push_back(std::move(text));
            }
            // With that length the next event starts 32 bytes on, after a 16-byte header and the
            // padded name.
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return names;
}

} // namespace tessarind::platform
