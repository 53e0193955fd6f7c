/*
 * Builds a disk in steps that each need the one before: an image file, an exFAT file system in it,
 * a loop device over it and a FUSE mount of that device. The constructor stops at the first step
 * that fails and keeps the reason; the destructor undoes what the members record as done.
 */
#include "support/ExfatMount.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessarind::testing {
namespace {

constexpr std::uintmax_t kImageBytes = 8U * 1024U * 1024U;

// Runs a tool with its output sent nowhere; true when it exits with status 0.
bool runQuietly(std::vector<std::string> arguments) {
    if (!std::filesystem::exists(arguments.front()))
        return false;
    // The pointers lead into the strings of `arguments`, taken by value so that they are writable
    // and stay put until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    pid_t ended = 0;
    // A signal can interrupt the wait with EINTR before the child has ended, so only that error is
    // retried.
    do {
        ended = ::waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    return ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

ExfatMount::ExfatMount(const std::string& options) {
    if (::geteuid() != 0) {
        whyNot_ = "mounting a disk image needs root";
        return;
    }
    const std::string image = dir_.path().toStdString() + "/disk.img";
    std::filesystem::create_directory(path());
    {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, kImageBytes) != 0) {
            whyNot_ = "no room for a disk image";
            if (fd >= 0)
                ::close(fd);
            return;
        }
        ::close(fd);
    }
    if (!runQuietly({"/usr/sbin/mkfs.exfat", image})) {
        whyNot_ = "mkfs.exfat (exfatprogs) is missing or failed";
        return;
    }
    // FUSE's exFAT wants a block device: the first free loop device.
    for (int n = 0; n < 8 && loopDevice_.empty(); ++n) {
        // Setting up a device that is taken fails, so with loop0 and loop1 in use /dev/loop2 is
        // chosen. The name is kept only on success, which ends the search and tells the destructor
        // what to detach.
        const std::string device = "/dev/loop" + std::to_string(n);
        if (runQuietly({"/usr/sbin/losetup", device, image}))
            loopDevice_ = device;
    }
    if (loopDevice_.empty()) {
        whyNot_ = "no loop device could be set up";
        return;
    }
    mounted_ = runQuietly({"/usr/sbin/mount.exfat-fuse", "-o", options, loopDevice_, path()});
    if (!mounted_)
        whyNot_ = "mount.exfat-fuse (exfat-fuse) is missing or the FUSE mount was refused";
}

ExfatMount::~ExfatMount() {
    // The mount holds the loop device, so it goes first. The folder with the image is removed
    // last, when dir_ is destroyed after this body.
    if (mounted_)
        ::umount2(path().c_str(), 0);
    if (!loopDevice_.empty())
        runQuietly({"/usr/sbin/losetup", "-d", loopDevice_});
}

} // namespace tessarind::testing
