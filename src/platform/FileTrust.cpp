#include "platform/FileTrust.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tessarind::platform {
namespace {

// The user's account entry: name and home folder (never taken from the environment).
struct Account {
    std::string name;
    std::filesystem::path home;
};

Account currentAccount() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return {std::to_string(::geteuid()), {}};
    return {found->pw_name, found->pw_dir != nullptr ? found->pw_dir : ""};
}

// Someone who can change what we keep only because we let them: neither the user nor root.
bool isOther(uid_t user) {
    return user != ::geteuid() && user != 0;
}

// A path as a shell reads it back: quoted where it holds anything but plain characters.
std::string quoted(const std::filesystem::path& file) {
    const std::string& text = file.native();
    if (!text.empty() &&
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789/._-+,:@%") == std::string::npos)
        return text;
    std::string result = "'";
    for (const char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

// Whether the file (not followed) has an access control list beyond its mode bits. Its
// group bits are then the list's mask: what it lets the owning group and every user or group
// named in it do at most.
bool hasAccessAcl(const char* file) {
    return ::lgetxattr(file, "system.posix_acl_access", nullptr, 0) > 0;
}

// The same for an open file, reached through its descriptor's entry in /proc (a descriptor
// opened for its path alone cannot be asked directly); by its name where /proc is not there.
bool hasAccessAcl(int fd, const std::filesystem::path& file) {
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::getxattr(entry.c_str(), "system.posix_acl_access", nullptr, 0);
    if (size < 0 && errno == ENOENT)
        return hasAccessAcl(file.c_str());
    return size > 0;
}

// The mend for what `info` lets others do, or nothing when only the user and root can change
// it. `stickyProtects`: a folder above ours, where the sticky bit keeps others from renaming
// or removing entries that are not theirs. `aclGrants`: the file has an access control list,
// whose mask may give write access to users and groups that the mode bits do not show.
std::optional<UntrustedFile> judge(const struct stat& info, const std::filesystem::path& file,
                                   bool stickyProtects, bool aclGrants) {
    const bool protectedBySticky =
        stickyProtects && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
    const bool foreignOwner = isOther(info.st_uid);
    const bool othersWrite = (info.st_mode & S_IWOTH) != 0 && !protectedBySticky;
    // Lowering the mask (chmod g-w) takes write access from everyone the list names.
    const bool groupWrites = (info.st_mode & S_IWGRP) != 0 && !protectedBySticky &&
                             (aclGrants || groupIsShared(info.st_gid));
    if (!foreignOwner && !othersWrite && !groupWrites)
        return std::nullopt;
    std::string mend;
    if (foreignOwner)
        mend = "chown " + currentAccount().name + " " + quoted(file);
    if (othersWrite || groupWrites) {
        if (!mend.empty())
            mend += " and ";
        mend += std::string("chmod ") + (groupWrites ? "g" : "") + (othersWrite ? "o" : "") +
                "-w " + quoted(file);
    }
    return UntrustedFile{file, mend};
}

} // namespace

bool groupIsShared(gid_t group) {
    const Account me = currentAccount();
    std::vector<char> buffer(65536);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return true;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (me.name != *member && std::string_view(*member) != "root")
            return true;
    }
    // The accounts whose primary group it is: the account database is read from start to end
    // (its enumeration keeps one position for the whole process, hence the lock).
    static std::mutex enumeration;
    const std::lock_guard lock(enumeration);
    bool shared = false;
    ::setpwent();
    while (const passwd* account = ::getpwent()) {
        if (account->pw_gid == group && isOther(account->pw_uid)) {
            shared = true;
            break;
        }
    }
    ::endpwent();
    return shared;
}

std::optional<UntrustedFile> untrustedFolder(const std::filesystem::path& folder) {
    // A folder that cannot be reached is left to the open, which then fails on its own.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    if (error)
        return std::nullopt;
    std::filesystem::path home = currentAccount().home;
    if (!home.empty())
        home = std::filesystem::weakly_canonical(home, error);
    const bool insideHome =
        !error && !home.empty() && home.is_absolute() &&
        std::mismatch(home.begin(), home.end(), real.begin(), real.end()).first == home.end();
    for (std::filesystem::path at = real;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) != 0)
            return std::nullopt;
        if (auto problem = judge(info, at, at != real, hasAccessAcl(at.c_str())))
            return problem;
        if ((insideHome && at == home) || at == at.parent_path())
            return std::nullopt;
    }
}

std::optional<UntrustedFile> untrustedFile(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0)
        return std::nullopt;
    return judge(info, file, false, hasAccessAcl(file.c_str()));
}

std::optional<UntrustedFile> untrustedOpenFile(int fd, const std::filesystem::path& file) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return judge(info, file, false, hasAccessAcl(fd, file));
}

} // namespace tessarind::platform
