#pragma once

#include <filesystem>

namespace tessarind::platform {

// A program file held open from the moment it was checked, so that what is started later is
// that very file, whatever its name leads to by then (startProgram runs it from here).
class ExecutableFile {
public:
    ExecutableFile() = default;
    // Opens `file` itself: a symbolic link is held as the link, never followed.
    explicit ExecutableFile(const std::filesystem::path& file);
    ~ExecutableFile();
    ExecutableFile(ExecutableFile&& other) noexcept;
    ExecutableFile& operator=(ExecutableFile&& other) noexcept;
    ExecutableFile(const ExecutableFile&) = delete;
    ExecutableFile& operator=(const ExecutableFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // True while `file` still leads to the very file held here.
    bool isNamedBy(const std::filesystem::path& file) const;

private:
    int fd_ = -1;
};

} // namespace tessarind::platform
