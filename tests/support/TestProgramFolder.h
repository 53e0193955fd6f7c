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

    bool isValid() const { return dir_.isValid(); }
    std::filesystem::path path() const;
    std::filesystem::path file(std::string_view name) const { return path() / name; }

    // The sorted names of everything in the folder.
    QStringList entries() const;
    // Installed and not running: the parked encryptor, and the store if it was ever written.
    bool isAtRest() const;

    // Writes `plain` as the store, enciphered with the build's key.
    void writeStore(std::string_view plain) const;
    // The store deciphered with the build's key.
    std::string decipheredStore() const;

    std::string read(std::string_view name) const;
    void write(std::string_view name, std::string_view bytes) const;

    // The path of the built encryptor, for tests that place it themselves.
    static std::filesystem::path encryptorExecutable();

private:
    QTemporaryDir dir_;
};

} // namespace tessarind::testing
