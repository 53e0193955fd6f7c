/*
 * Wraps the system calls for files so that tests can make them fail. Each wrapper that can be
 * failed first asks injected(), which consults the installed plan, and reaches the kernel only if
 * no failure is due. Separate switches imitate disks that lack certain renames or ignore modes.
 * The switches are process-wide atomics, set and cleared by the scoped objects; with none set, the
 * calls pass straight through.
 */
#include "platform/FileCalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarind::platform::filecalls {
namespace {

// Null in the programs; a test's plan while it runs.
std::atomic<FaultPlan*> installedPlan{nullptr};

// False in the programs; true while a test stands in for a file system without
// RENAME_NOREPLACE and hard links.
std::atomic<bool> withoutNoReplace{false};
std::atomic<void (*)(FallbackStep)> fallbackHook{nullptr};
// True while a test stands in for a disk that ignores modes.
std::atomic<bool> modesIgnored{false};

// True when the call must fail; errno is set for it then.
bool injected(Kind kind) {
    // The plan is only pointed to, not owned, so it has to outlive the ScopedFaultPlan that
    // installed it.
    FaultPlan* plan = installedPlan.load(std::memory_order_relaxed);
    if (plan == nullptr || !plan->shouldFail(kind))
        return false;
    errno = plan->error();
    return true;
}

} // namespace

bool FaultPlan::shouldFail(Kind kind) {
    // Kinds outside the plan return before the count, so they do not shift which call fails.
    if ((kinds_ & bit(kind)) == 0)
        return false;
    ++seen_;
    // With failAt 3 and failing 2, calls 3 and 4 fail; call 5 gives 5 - 3 = 2, which is not below
    // 2, and runs.
    return seen_ >= failAt_ && seen_ - failAt_ < failing_;
}

ScopedFaultPlan::ScopedFaultPlan(FaultPlan& plan) {
    installedPlan.store(&plan);
}

ScopedFaultPlan::~ScopedFaultPlan() {
    installedPlan.store(nullptr);
}

ScopedRenameWithoutNoReplace::ScopedRenameWithoutNoReplace(void (*afterStep)(FallbackStep)) {
    // The hook is in place before the switch turns the fallback on, and the destructor undoes them
    // in reverse, so no fallback step caused by the switch misses its hook.
    fallbackHook.store(afterStep);
    withoutNoReplace.store(true);
}

ScopedRenameWithoutNoReplace::~ScopedRenameWithoutNoReplace() {
    withoutNoReplace.store(false);
    fallbackHook.store(nullptr);
}

void fallbackStepDone(FallbackStep step) {
    if (auto* hook = fallbackHook.load(std::memory_order_relaxed))
        hook(step);
}

ScopedModeIgnoringDisk::ScopedModeIgnoringDisk() {
    modesIgnored.store(true);
}

ScopedModeIgnoringDisk::~ScopedModeIgnoringDisk() {
    modesIgnored.store(false);
}

int open(const char* path, int flags, mode_t mode) {
    if (injected(Kind::Open))
        return -1;
    const int fd = ::open(path, flags, mode);
    // Set through the descriptor after creation, because a mode passed to open would still be cut
    // by the umask. Opening with O_CREAT also changes a file that was already there.
    if (fd >= 0 && (flags & O_CREAT) != 0 && modesIgnored.load(std::memory_order_relaxed))
        ::fchmod(fd, 0755);
    return fd;
}

ssize_t write(int fd, const void* data, size_t size) {
    if (injected(Kind::Write))
        return -1;
    return ::write(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (injected(Kind::Write))
        return -1;
    return ::pwrite(fd, data, size, offset);
}

int fsync(int fd) {
    if (injected(Kind::Sync))
        return -1;
    return ::fsync(fd);
}

int rename(const char* from, const char* to) {
    if (injected(Kind::Rename))
        return -1;
    return ::rename(from, to);
}

int renameNoReplace(const char* from, const char* to) {
    if (injected(Kind::Rename))
        return -1;
    if (withoutNoReplace.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int link(const char* from, const char* to) {
    // Counted as a rename, since a hard link serves here as another way of giving a file its new
    // name; a plan for Rename therefore counts both attempts.
    if (injected(Kind::Rename))
        return -1;
    if (withoutNoReplace.load(std::memory_order_relaxed)) {
        errno = EPERM;
        return -1;
    }
    return ::link(from, to);
}

int unlink(const char* path) {
    if (injected(Kind::Unlink))
        return -1;
    return ::unlink(path);
}

} // namespace tessarind::platform::filecalls
