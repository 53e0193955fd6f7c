#include "store/StoreCipher.h"

#include "platform/FileOps.h"
#include "store/KeystreamGenerator.h"
#include "store/KeystreamLanes.h"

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

// The keystream byte of a draw: the largest whole number not above r * 256.
unsigned char keystreamByte(std::uint64_t state) {
    return static_cast<unsigned char>(KeystreamGenerator::output(state) >> 24U);
}

} // namespace

void applyStoreKeystream(std::span<unsigned char> bytes, std::string_view passwordKey) {
    applyStoreKeystreamAt(bytes, passwordKey, 0);
}

void applyStoreKeystreamAt(std::span<unsigned char> bytes, std::string_view passwordKey,
                           std::uint64_t offset) {
    KeystreamGenerator generator;
    scheduleKey(generator, passwordKey);

    // After the byte at index i the key walk stands on key[i mod L]: the byte takes one draw
    // and then 2c values are skipped, c being that character's code.
    const std::size_t keyLength = passwordKey.size();
    std::vector<KeystreamGenerator::Jump> jumps(keyLength);
    std::uint64_t cycleSteps = 0;
    for (std::size_t i = 0; i < keyLength; ++i) {
        const std::uint64_t steps = 1 + 2ULL * codeOf(passwordKey[i]);
        jumps[i] = KeystreamGenerator::Jump::ofSteps(steps);
        cycleSteps += steps;
    }

    // The state at `offset`: whole walks over the key, then the first characters of one more.
    std::size_t position = static_cast<std::size_t>(offset % keyLength);
    std::uint64_t stepsBefore = (offset / keyLength) * cycleSteps;
    for (std::size_t i = 0; i < position; ++i)
        stepsBefore += 1 + 2ULL * codeOf(passwordKey[i]);
    generator.discard(stepsBefore);

    std::uint64_t state = generator.state();
    if (keyLength == 1) {
        applyLaneKeystream(fastestLaneForm(), bytes, state, jumps[0]);
        return;
    }
    for (unsigned char& byte : bytes) {
        byte ^= keystreamByte(state);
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
