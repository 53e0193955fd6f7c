#include "store/KeystreamLanes.h"

#include "platform/ProcessorFeatures.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TESSARIND_WIDE_LANES 1
#endif

namespace tessarind::store {
namespace {

// The keystream byte of a draw: the largest whole number not above r * 256.
unsigned char keystreamByte(std::uint64_t state) {
    return static_cast<unsigned char>(KeystreamGenerator::output(state) >> 24U);
}

} // namespace

KeystreamGenerator::Jump jumpThen(const KeystreamGenerator::Jump& first,
                                  const KeystreamGenerator::Jump& second) {
    return {first.multiplier * second.multiplier,
            first.increment * second.multiplier + second.increment};
}

void applyLaneKeystream(std::span<unsigned char> bytes, std::uint64_t state,
                        const KeystreamGenerator::Jump& step) {
    // Eight lanes fill a 64-bit word per step.
    constexpr std::size_t kLanes = 8;
    KeystreamGenerator::Jump laneStep;
    std::uint64_t lanes[kLanes];
    for (std::uint64_t& lane : lanes) {
        lane = state;
        state = state * step.multiplier + step.increment;
        laneStep = jumpThen(laneStep, step);
    }
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + kLanes <= bytes.size(); i += kLanes) {
            std::uint64_t keystream = 0;
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                keystream |= std::uint64_t{keystreamByte(lanes[lane])} << (8 * lane);
                lanes[lane] = lanes[lane] * laneStep.multiplier + laneStep.increment;
            }
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            word ^= keystream;
            std::memcpy(bytes.data() + i, &word, sizeof word);
        }
    }
    // The tail, or on a big-endian processor every byte, lane after lane.
    for (std::size_t lane = 0; i < bytes.size(); ++i) {
        bytes[i] ^= keystreamByte(lanes[lane]);
        lanes[lane] = lanes[lane] * laneStep.multiplier + laneStep.increment;
        lane = lane + 1 == kLanes ? 0 : lane + 1;
    }
}

#ifdef TESSARIND_WIDE_LANES

bool wideLanesAvailable() {
    static const bool available = platform::hasWideVectorLanes();
    return available;
}

// GCC 12 takes the intrinsics' own undefined start values for uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Four vectors of eight lanes: 32 keystream bytes a step.
__attribute__((target("avx512f,avx512dq"))) void
applyWideLaneKeystream(std::span<unsigned char> bytes, std::uint64_t state,
                       const KeystreamGenerator::Jump& step) {
    constexpr std::size_t kVectors = 4;
    constexpr std::size_t kLanes = kVectors * 8;
    KeystreamGenerator::Jump laneStep;
    alignas(64) std::uint64_t lanes[kLanes];
    for (std::uint64_t& lane : lanes) {
        lane = state;
        state = state * step.multiplier + step.increment;
        laneStep = jumpThen(laneStep, step);
    }
    __m512i states[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v)
        states[v] = _mm512_load_si512(lanes + 8 * v);
    const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(laneStep.multiplier));
    const __m512i increment = _mm512_set1_epi64(static_cast<long long>(laneStep.increment));
    std::size_t i = 0;
    for (; i + kLanes <= bytes.size(); i += kLanes) {
        __m128i drawn[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
            // KeystreamGenerator::output in each 64-bit lane, the 32-bit value in its low half.
            const __m512i s = states[v];
            const __m512i xorshifted =
                _mm512_srli_epi64(_mm512_xor_si512(_mm512_srli_epi64(s, 18), s), 27);
            const __m512i rotated = _mm512_rorv_epi32(xorshifted, _mm512_srli_epi64(s, 59));
            drawn[v] = _mm512_cvtepi64_epi8(_mm512_srli_epi64(rotated, 24));
            states[v] = _mm512_add_epi64(_mm512_mullo_epi64(s, multiplier), increment);
        }
        const __m256i keystream = _mm256_set_m128i(_mm_unpacklo_epi64(drawn[2], drawn[3]),
                                                   _mm_unpacklo_epi64(drawn[0], drawn[1]));
        auto* at = reinterpret_cast<__m256i*>(bytes.data() + i);
        _mm256_storeu_si256(at, _mm256_xor_si256(_mm256_loadu_si256(at), keystream));
    }
    for (std::size_t v = 0; v < kVectors; ++v)
        _mm512_store_si512(lanes + 8 * v, states[v]);
    // Fewer than kLanes bytes are left: lane k holds the state of byte i + k.
    for (std::size_t lane = 0; i < bytes.size(); ++i, ++lane)
        bytes[i] ^= keystreamByte(lanes[lane]);
}

#pragma GCC diagnostic pop

#else

bool wideLanesAvailable() {
    return false;
}

void applyWideLaneKeystream(std::span<unsigned char> bytes, std::uint64_t state,
                            const KeystreamGenerator::Jump& step) {
    applyLaneKeystream(bytes, state, step);
}

#endif

} // namespace tessarind::store
