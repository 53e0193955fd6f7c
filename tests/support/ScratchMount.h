#pragma once

#include <QTemporaryDir>

#include <filesystem>

namespace tessarind::testing {

// A small tmpfs of its own, for the full-disk and read-only-folder cases. Mounting needs
// root (or a user namespace); where it is refused, isMounted() is false and the caller skips.
class ScratchMount {
public:
    explicit ScratchMount(std::size_t bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool isMounted() const { return mounted_; }
    std::filesystem::path path() const { return dir_.path().toStdString(); }

    // Turns the whole file system read-only (or writable again).
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir dir_;
    std::size_t bytes_;
    bool mounted_ = false;
};

// The folder `source` under a second name, `target` (an empty folder), for as long as this
// lives: a bind mount. Needs root (or a user namespace); isMounted() is false where refused.
class BindMount {
public:
    BindMount(const std::filesystem::path& source, const std::filesystem::path& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool isMounted() const { return mounted_; }

private:
    std::filesystem::path target_;
    bool mounted_ = false;
};

} // namespace tessarind::testing
