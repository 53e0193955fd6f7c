#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tessarind::platform {

// A file or folder that another user could change, and the command that mends it.
struct UntrustedFile {
    std::filesystem::path file;
    // For the user to run: "chmod o-w '/home/ann/My stores'", "chown ann Tessarind.ini", ...
    std::string mend;
};

// The program folder and each folder above it, up to and including the user's home folder
// when it lies inside it, else up to /: the first that is owned by neither the user nor root,
// or that others, a group with another member or a user or group named in its access control
// list can write. A folder above the program
// folder may be writable by others where its sticky bit is set (as /tmp): there nobody but
// its owner and root can rename or remove the entries that lead to ours, which the folders
// below show to be the user's or root's.
std::optional<UntrustedFile> untrustedFolder(const std::filesystem::path& folder);

// The same for a file of the set, not followed when it is a link; a missing one is fine.
std::optional<UntrustedFile> untrustedFile(const std::filesystem::path& file);
// The same for an open file (shown as `file`).
std::optional<UntrustedFile> untrustedOpenFile(int fd, const std::filesystem::path& file);

// Whether a group has a member other than the user and root: one on its member list, or an
// account whose primary group it is. A group whose members cannot be listed counts as shared.
bool groupIsShared(gid_t group);

} // namespace tessarind::platform
