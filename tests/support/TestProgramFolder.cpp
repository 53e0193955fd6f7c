#include "support/TestProgramFolder.h"

#include "support/BuiltPrograms.h"

#include "store/CipherKey.h"
#include "store/StoreCipher.h"

#include <QDir>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessarind::testing {

TestProgramFolder::TestProgramFolder() {
    std::filesystem::copy_file(encryptorExecutable(), file("Tessarind.dat"));
}

std::filesystem::path TestProgramFolder::encryptorExecutable() {
    return TESSARIND_TEST_ENCRYPTOR;
}

std::filesystem::path TestProgramFolder::path() const {
    return std::filesystem::path(dir_.path().toStdString());
}

QStringList TestProgramFolder::entries() const {
    return QDir(dir_.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool TestProgramFolder::isAtRest() const {
    const QStringList names = entries();
    return names == QStringList{"Tessarind.dat", "Tessarind.ini"} ||
           names == QStringList{"Tessarind.dat"};
}

void TestProgramFolder::writeStore(std::string_view plain) const {
    write("plain.scratch", plain);
    std::filesystem::remove(file("Tessarind.ini"));
    store::FEAD(file("plain.scratch"), file("Tessarind.ini"), store::kCipherKey);
    std::filesystem::remove(file("plain.scratch"));
}

std::string TestProgramFolder::decipheredStore() const {
    std::filesystem::remove(file("plain.scratch"));
    store::FEAD(file("Tessarind.ini"), file("plain.scratch"), store::kCipherKey);
    std::string plain = read("plain.scratch");
    std::filesystem::remove(file("plain.scratch"));
    return plain;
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
