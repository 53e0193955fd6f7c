#pragma once

#include <filesystem>

namespace tessarind::store {

// The file set of one program folder.
struct StoreFiles {
    explicit StoreFiles(const std::filesystem::path& programFolder)
        : folder(programFolder), store(programFolder / "Tessarind.ini"),
          workingCopy(programFolder / "Tessarind.tmp"),
          parkedEncryptor(programFolder / "Tessarind.dat"),
          runningEncryptor(programFolder / "Varnox.exe"),
          lastChangeNotice(programFolder / "Tessarind.note") {}

    std::filesystem::path folder;
    std::filesystem::path store;            // the enciphered store
    std::filesystem::path workingCopy;      // plain INI, only while the program runs
    std::filesystem::path parkedEncryptor;  // the encryptor while the program is not running
    std::filesystem::path runningEncryptor; // the encryptor's name while the program runs
    std::filesystem::path lastChangeNotice; // a word for the next start (NextStartNotice)
};

} // namespace tessarind::store
