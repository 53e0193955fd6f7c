#include "store/StoreCipher.h"

#include "platform/FileOps.h"
#include "store/KeystreamGenerator.h"

#include <string>
#include <system_error>
#include <vector>

namespace tessarind::store {
namespace {

unsigned codeOf(char character) {
    return static_cast<unsigned char>(character);
}

// Each key character of code c draws c values; the held value is the rounded last draw
// (kept from the previous character when c is 0) and is reseeded into the generator.
void scheduleKey(KeystreamGenerator& generator, std::string_view key) {
    std::int16_t held = 0;
    for (const char character : key) {
        for (unsigned draw = 0; draw < codeOf(character); ++draw)
            held = roundHalfToEven16(generator.nextValue());
        generator.reseed(held);
    }
}

} // namespace

void applyStoreKeystream(std::span<unsigned char> bytes, std::string_view passwordKey) {
    KeystreamGenerator generator;
    scheduleKey(generator, passwordKey);

    // After the byte at index i the key walk stands on key[i mod L]: the byte takes one draw
    // and then 2c values are skipped, c being that character's code.
    const std::size_t keyLength = passwordKey.size();
    std::vector<KeystreamGenerator::Jump> jumps(keyLength);
    for (std::size_t i = 0; i < keyLength; ++i) {
        jumps[i] = KeystreamGenerator::Jump::ofSteps(1 + 2ULL * codeOf(passwordKey[i]));
    }

    std::uint64_t state = generator.state();
    if (keyLength == 1) {
        const auto [multiplier, increment] = jumps[0];
        for (unsigned char& byte : bytes) {
            byte ^= static_cast<unsigned char>(KeystreamGenerator::output(state) >> 24U);
            state = state * multiplier + increment;
        }
        return;
    }
    std::size_t position = 0;
    for (unsigned char& byte : bytes) {
        byte ^= static_cast<unsigned char>(KeystreamGenerator::output(state) >> 24U);
        state = state * jumps[position].multiplier + jumps[position].increment;
        position = position + 1 == keyLength ? 0 : position + 1;
    }
}

void FEAD(const std::filesystem::path& InputFile, const std::filesystem::path& OutputFile,
          std::string_view PasswordKey) {
    std::error_code error;
    std::string bytes = platform::readFileCreatingIfMissing(InputFile, error);
    if (error)
        throw std::system_error(error, "cannot read the input file");
    auto* first = reinterpret_cast<unsigned char*>(bytes.data());
    applyStoreKeystream({first, bytes.size()}, PasswordKey);
    platform::overwriteFromStart(OutputFile, bytes, error);
    if (error)
        throw std::system_error(error, "cannot write the output file");
}

} // namespace tessarind::store
