#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace tessarind::testing {

// A small exFAT disk of its own, mounted through FUSE with the given mount options: a file
// system without RENAME_NOREPLACE and hard links, which shows every file with the mode and
// owner the options set. Needs root, a free loop device and Debian's exfatprogs and
// exfat-fuse; where anything is missing, isMounted() is false and whyNot() says what.
class ExfatMount {
public:
    explicit ExfatMount(const std::string& options);
    ~ExfatMount();
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool isMounted() const { return mounted_; }
    const char* whyNot() const { return whyNot_; }
    std::filesystem::path path() const { return dir_.path().toStdString() + "/disk"; }

private:
    QTemporaryDir dir_;
    std::string loopDevice_;
    bool mounted_ = false;
    const char* whyNot_ = "";
};

} // namespace tessarind::testing
