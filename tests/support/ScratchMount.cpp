/*
 * Mounts in the constructors, remembers whether that worked, and unmounts in the destructors only
 * if it did.
 */
#include "support/ScratchMount.h"

#include <string>
#include <sys/mount.h>

namespace tessarind::testing {
namespace {

std::string options(std::size_t bytes) {
    return "size=" + std::to_string(bytes) + ",mode=0700";
}

} // namespace

ScratchMount::ScratchMount(std::size_t bytes) : bytes_(bytes) {
    mounted_ = dir_.isValid() &&
               ::mount("tessarind-test", path().c_str(), "tmpfs", 0, options(bytes).c_str()) == 0;
}

ScratchMount::~ScratchMount() {
    // Runs before dir_ removes its folder; MNT_DETACH lets the unmount go through even while files
    // are open.
    if (mounted_)
        ::umount2(path().c_str(), MNT_DETACH);
}

bool ScratchMount::setReadOnly(bool readOnly) {
    // A remount replaces the flags, so leaving out MS_RDONLY makes the mount writable again.
    unsigned long flags = MS_REMOUNT;
    if (readOnly)
        flags |= MS_RDONLY;
    return ::mount("tessarind-test", path().c_str(), "tmpfs", flags, options(bytes_).c_str()) == 0;
}

BindMount::BindMount(const std::filesystem::path& source, const std::filesystem::path& target)
    : target_(target) {
    mounted_ = ::mount(source.c_str(), target_.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
    if (mounted_)
        ::umount2(target_.c_str(), MNT_DETACH);
}

} // namespace tessarind::testing
