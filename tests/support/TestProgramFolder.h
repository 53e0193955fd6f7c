#pragma once

#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <string_view>

namespace tessarind::testing {

// A temporary program folder laid out as installed: the real encryptor as Tessarind.dat.
class TestProgramFolder {
public:
    TestProgramFolder();
    // Lays the program folder out in `folder`, which the caller owns (a scratch mount).
    explicit TestProgramFolder(std::filesystem::path folder);

    std::filesystem::path path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path() / name; }

    // The sorted names of everything in the folder.
    QStringList entries() const;
    // Installed and not running: the parked encryptor, and the store if it was ever written.
    bool isAtRest() const;

    // Writes `plain` as the store, enciphered with the build's key.
    void writeStore(std::string_view plain) const;
    // Puts `plain`, enciphered, in place of the file `name` the way a sync tool does: written
    // beside it and renamed over it.
    void replaceStore(std::string_view plain, std::string_view name = "Tessarind.ini") const;
    // The store deciphered with the build's key.
    std::string decipheredStore() const;

    std::string read(std::string_view name) const;
    void write(std::string_view name, std::string_view bytes) const;

    // Makes the encryptor (running or parked) wait `milliseconds`
    // before each commit, as on a slow or hung disk.
    void stallCommits(int milliseconds) const;
    // The next commit, once its encryptor has replaced the store, has `plain` (enciphered)
    // renamed over it before the run ends, as a sync tool may do at that very moment.
    void replaceStoreAfterNextCommit(std::string_view plain) const;
    // Every commit from now on replaces the store and then reports failure all the same (or,
    // with false, no longer).
    void failCommitsAfterReplacing(bool fail) const;

    // The path of the built encryptor, for tests that place it themselves.
    static std::filesystem::path encryptorExecutable();

private:
    void install() const;

    QTemporaryDir dir_;
    std::filesystem::path path_;
};

} // namespace tessarind::testing
