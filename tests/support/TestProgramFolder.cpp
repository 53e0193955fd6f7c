#include "support/TestProgramFolder.h"

#include "store/CipherKey.h"
#include "store/StoreCipher.h"
#include "support/BuiltPrograms.h"

#include <QDir>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessarind::testing {

// dir_ is declared before path_, so it exists when path_ is initialised from it.
TestProgramFolder::TestProgramFolder() : path_(dir_.path().toStdString()) {
    install();
}

TestProgramFolder::TestProgramFolder(std::filesystem::path folder) : path_(std::move(folder)) {
    install();
}

void TestProgramFolder::install() const {
    std::filesystem::copy_file(encryptorExecutable(), file("Tessarind.dat"));
}

void TestProgramFolder::stallCommits(int milliseconds) const {
    write("stall.ms", std::to_string(milliseconds));
    if (std::filesystem::exists(file("Varnox.real")))
        return;
    // The encryptor under whichever name it has now: running, or parked.
    const std::filesystem::path current =
        std::filesystem::exists(file("Varnox.exe")) ? file("Varnox.exe") : file("Tessarind.dat");
    // Rewritten in place: a running store starts only the very file it checked at its open.
    std::filesystem::copy_file(current, file("Varnox.real"));
    std::ifstream stalling(TESSARIND_TEST_STALLING_ENCRYPTOR, std::ios::binary);
    write(current.filename().string(),
          std::string(std::istreambuf_iterator<char>(stalling), std::istreambuf_iterator<char>()));
}

void TestProgramFolder::replaceStoreAfterNextCommit(std::string_view plain) const {
    stallCommits(0);
    std::string bytes(plain);
    store::applyStoreKeystream({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()},
                               store::kCipherKey);
    write("then.replace.ini", bytes);
}

void TestProgramFolder::failCommitsAfterReplacing(bool fail) const {
    stallCommits(0);
    if (fail)
        write("then.fail", "");
    else
        std::filesystem::remove(file("then.fail"));
}

std::filesystem::path TestProgramFolder::encryptorExecutable() {
    return TESSARIND_TEST_ENCRYPTOR;
}

QStringList TestProgramFolder::entries() const {
    return QDir(QString::fromStdString(path_.string()))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool TestProgramFolder::isAtRest() const {
    QStringList names = entries();
    names.removeAll(QStringLiteral("Tessarind")); // the main program, when a test put it here
    return names == QStringList{"Tessarind.dat", "Tessarind.ini"} ||
           names == QStringList{"Tessarind.dat"};
}

void TestProgramFolder::writeStore(std::string_view plain) const {
    // In memory, like decipheredStore(), so that no plain scratch file is needed.
    std::string bytes(plain);
    store::applyStoreKeystream({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()},
                               store::kCipherKey);
    write("Tessarind.ini", bytes);
}

void TestProgramFolder::replaceStore(std::string_view plain, std::string_view name) const {
    std::string bytes(plain);
    store::applyStoreKeystream({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()},
                               store::kCipherKey);
    write(".syncing.tmp", bytes);
    std::filesystem::rename(file(".syncing.tmp"), file(name));
}

std::string TestProgramFolder::decipheredStore() const {
    // In memory, so that it also works on a full or read-only folder.
    std::string bytes = read("Tessarind.ini");
    store::applyStoreKeystream({reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()},
                               store::kCipherKey);
    return bytes;
}

std::string TestProgramFolder::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in)
        throw std::runtime_error("missing test file");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TestProgramFolder::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tessarind::testing
