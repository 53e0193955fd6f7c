#include "store/NextStartNotice.h"

#include "platform/FileOps.h"
#include "store/StoreFiles.h"

#include <string_view>

namespace tessarind::store {
namespace {

constexpr std::string_view kText = "The last change may not have been saved.\n";

std::filesystem::path noticeFile(const std::filesystem::path& programFolder) {
    return StoreFiles(programFolder).lastChangeNotice;
}

} // namespace

bool leaveLastChangeNotice(const std::filesystem::path& programFolder) {
    const std::filesystem::path file = noticeFile(programFolder);
    // One notice says it all: one left before stays as it is.
    if (platform::kindOf(file) == platform::FileKind::Regular)
        return true;
    const int fd = platform::createExclusively(file);
    if (fd < 0)
        return false;
    const bool written = platform::writeAll(fd, kText);
    platform::closeDescriptor(fd);
    return written;
}

bool takeLastChangeNotice(const std::filesystem::path& programFolder) {
    const std::filesystem::path file = noticeFile(programFolder);
    // Only a plain file of ours: a link or a folder of that name says nothing.
    return platform::kindOf(file) == platform::FileKind::Regular && platform::removeFile(file);
}

} // namespace tessarind::store
