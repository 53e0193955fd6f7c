/*
 * Composes the longer warnings about store files, permissions and the plain working copy, with the
 * path or name filled in. The functions only build text and change nothing on disk; showing it is
 * up to the caller. The views passed in are copied, so the result does not depend on them
 * afterwards.
 */
#include "cli/Messages.h"

namespace tessarind::cli {

std::string unsafeFile(std::string_view fileName) {
    return std::string(fileName) +
           " is a link or not a regular file. Tessarind does not use it and has changed no file.";
}

// The command in `mend` comes last, after a blank line and with no full stop, so it can be copied
// as it stands.
std::string untrustedFile(std::string_view file, std::string_view mend) {
    return std::string(file) +
           " can be changed by another user. Tessarind does not use it and has changed no "
           "file. To mend it, run:\n\n" +
           std::string(mend);
}

// The mask 0077 takes all rights from group and others: 0777 becomes 0700.
std::string modesNotKept(std::string_view folder) {
    return "The disk that holds " + std::string(folder) +
           " does not keep file permissions, so other users could read the records there. "
           "Tessarind has written no plain text. Mount the disk with fmask=0077, or move the "
           "program folder to a disk that keeps file permissions.";
}

std::string workingCopyLeftOnDisk(std::string_view path) {
    return "Tessarind could not remove its working copy, which holds every record in plain "
           "text:\n\n" +
           std::string(path) + "\n\nRemove it yourself as soon as the disk allows it.";
}

std::string encryptorNotParked(std::string_view runningPath, std::string_view parkedName) {
    return "Tessarind could not rename " + std::string(runningPath) + " back to " +
           std::string(parkedName) + ". Rename it yourself before Tessarind is started again.";
}

// States that the copy is gone, so it fits only after a successful removal;
// workingCopyLeftOnDisk() is the text for a failed one.
std::string workingCopyLeftBehindRemoved(std::string_view path) {
    return "The last run of Tessarind left its working copy, which holds every record in "
           "plain text, on disk:\n\n" +
           std::string(path) + "\n\nIt has been removed.";
}

} // namespace tessarind::cli
