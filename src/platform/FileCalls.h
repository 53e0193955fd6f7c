#pragma once

#include <sys/types.h>

namespace tessarind::platform {

// The file-system calls the platform layer makes, one place that every file operation of
// the programs goes through. A test can make the Nth of them fail (a full disk, a failing
// device) to prove that no such failure loses a completed commit or goes unreported.
namespace filecalls {

enum class Kind { Open, Write, Sync, Rename, Unlink };

// Fails the `failAt`-th call (counted from 1) of the kinds in `kinds` with `error`, and the
// `failing` - 1 such calls after it (a disk that stays full); every other call runs as usual.
// Calls are counted while the plan is installed.
class FaultPlan {
public:
    FaultPlan(unsigned kinds, long failAt, int error, long failing = 1)
        : kinds_(kinds), failAt_(failAt), error_(error), failing_(failing) {}

    static constexpr unsigned bit(Kind kind) { return 1U << static_cast<unsigned>(kind); }
    static constexpr unsigned kAll = 0x1FU;

    // Whether this call is the one to fail; counts it when it is of a planned kind.
    bool shouldFail(Kind kind);
    int error() const { return error_; }
    // Whether the planned call was reached.
    bool fired() const { return seen_ >= failAt_; }

private:
    unsigned kinds_;
    long failAt_;
    int error_;
    long failing_;
    long seen_ = 0;
};

// Installs `plan` for as long as the object lives (tests only; one at a time).
class ScopedFaultPlan {
public:
    explicit ScopedFaultPlan(FaultPlan& plan);
    ~ScopedFaultPlan();
    ScopedFaultPlan(const ScopedFaultPlan&) = delete;
    ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;
};

// A file system that has neither RENAME_NOREPLACE nor hard links, as exFAT through FUSE:
// while the object lives, renameNoReplace() fails with EINVAL and link() with EPERM, as
// there, and `afterStep` (when given) is called after each step of the rename that
// renameWithoutReplacing() falls back to, so that a test can stop the process there (tests
// only; one at a time).
enum class FallbackStep { Refused, PlaceholderCreated, Renamed };
class ScopedRenameWithoutNoReplace {
public:
    explicit ScopedRenameWithoutNoReplace(void (*afterStep)(FallbackStep) = nullptr);
    ~ScopedRenameWithoutNoReplace();
    ScopedRenameWithoutNoReplace(const ScopedRenameWithoutNoReplace&) = delete;
    ScopedRenameWithoutNoReplace& operator=(const ScopedRenameWithoutNoReplace&) = delete;
};
// A disk that ignores file modes, as FAT or NTFS mounted with umask=022: while the object
// lives, every file that open() creates gets mode 0755, whatever was asked for (tests only).
class ScopedModeIgnoringDisk {
public:
    ScopedModeIgnoringDisk();
    ~ScopedModeIgnoringDisk();
    ScopedModeIgnoringDisk(const ScopedModeIgnoringDisk&) = delete;
    ScopedModeIgnoringDisk& operator=(const ScopedModeIgnoringDisk&) = delete;
};

// Called by the fallback after each of its steps.
void fallbackStepDone(FallbackStep step);

int open(const char* path, int flags, mode_t mode = 0);
ssize_t write(int fd, const void* data, size_t size);
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset);
int fsync(int fd);
int rename(const char* from, const char* to);
int renameNoReplace(const char* from, const char* to);
int link(const char* from, const char* to);
int unlink(const char* path);

} // namespace filecalls
} // namespace tessarind::platform
