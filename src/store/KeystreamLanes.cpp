/*
 * XORs a generated keystream into a buffer in place, through one of three loops picked by
 * LaneForm. Each loop walks the generator one `step` at a time to give its lanes consecutive
 * states, and on the same walk composes `laneStep`, the jump across all its lanes. Whole blocks
 * then draw one byte per lane and move every lane on by laneStep. The bytes short of a block are
 * finished from the lane states as the block loop left them, so the three loops must keep the same
 * link between byte index and state.
 */
#include "store/KeystreamLanes.h"

#include "platform/ProcessorFeatures.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The vector loops are built only where x86 intrinsics and per-function target attributes exist;
// elsewhere every form ends in the word loop.
#define TESSARIND_VECTOR_LANES 1
#endif

namespace tessarind::store {
namespace {

// The keystream byte of a draw: the largest whole number not above r * 256.
unsigned char keystreamByte(std::uint64_t state) {
    // The top eight bits of the 32-bit output, which is output / 2^24 rounded down: 0x80000000
    // gives 128.
    return static_cast<unsigned char>(KeystreamGenerator::output(state) >> 24U);
}

// The arithmetic wraps modulo 2^64, so a jump over many draws costs the same one multiply and add
// as a single draw.
std::uint64_t stepped(std::uint64_t state, const KeystreamGenerator::Jump& step) {
    return state * step.multiplier + step.increment;
}

// Eight lanes fill a 64-bit word per step.
void applyWithWords(std::span<unsigned char> bytes, std::uint64_t state,
                    const KeystreamGenerator::Jump& step) {
    constexpr std::size_t kLanes = 8;
    // Eight steps are composed onto this default value, so it has to be the jump that changes
    // nothing, multiplier 1 and increment 0.
    KeystreamGenerator::Jump laneStep;
    std::uint64_t lanes[kLanes];
    for (std::uint64_t& lane : lanes) {
        lane = state;
        state = stepped(state, step);
        laneStep = jumpThen(laneStep, step);
    }
    std::size_t i = 0;
    // Lane 0's byte goes into the lowest eight bits, which are first in memory only on a
    // little-endian processor; elsewhere the word would apply the bytes in reverse.
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + kLanes <= bytes.size(); i += kLanes) {
            std::uint64_t keystream = 0;
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                keystream |= std::uint64_t{keystreamByte(lanes[lane])} << (8 * lane);
                lanes[lane] = stepped(lanes[lane], laneStep);
            }
            std::uint64_t word = 0;
            // Copied rather than read through a pointer cast, because the span may start at any
            // address.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            word ^= keystream;
            std::memcpy(bytes.data() + i, &word, sizeof word);
        }
    }
    // The tail, or on a big-endian processor every byte, lane after lane.
    for (std::size_t lane = 0; i < bytes.size(); ++i) {
        bytes[i] ^= keystreamByte(lanes[lane]);
        // A used lane moves on eight bytes, so when the index wraps to lane 0 at byte 8, that lane
        // already holds byte 8's state.
        lanes[lane] = stepped(lanes[lane], laneStep);
        lane = lane + 1 == kLanes ? 0 : lane + 1;
    }
}

#ifdef TESSARIND_VECTOR_LANES

// GCC 12 takes the intrinsics' own undefined start values for uninitialised variables.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Four vectors of eight lanes: 32 keystream bytes a step.
__attribute__((target("avx512f,avx512dq"))) void
applyWith512(std::span<unsigned char> bytes, std::uint64_t state,
             const KeystreamGenerator::Jump& step) {
    constexpr std::size_t kVectors = 4;
    constexpr std::size_t kLanes = kVectors * 8;
    KeystreamGenerator::Jump laneStep;
    alignas(64) std::uint64_t lanes[kLanes];
    for (std::uint64_t& lane : lanes) {
        lane = state;
        state = stepped(state, step);
        laneStep = jumpThen(laneStep, step);
    }
    __m512i states[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v)
        states[v] = _mm512_load_si512(lanes + 8 * v);
    // laneStep now spans 32 steps, and one copy of it serves every lane of every vector.
    const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(laneStep.multiplier));
    const __m512i increment = _mm512_set1_epi64(static_cast<long long>(laneStep.increment));
    std::size_t i = 0;
    for (; i + kLanes <= bytes.size(); i += kLanes) {
        __m128i drawn[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
            // KeystreamGenerator::output in each 64-bit lane, the 32-bit value in its low half.
            const __m512i s = states[v];
            // The shifts leave up to 37 bits, so a few stray bits sit above the 32 that the
            // generator's output keeps.
            const __m512i xorshifted =
                _mm512_srli_epi64(_mm512_xor_si512(_mm512_srli_epi64(s, 18), s), 27);
            // Rotates each 32-bit half by itself, so the stray upper bits cannot mix into the low
            // half; their own count is 0.
            const __m512i rotated = _mm512_rorv_epi32(xorshifted, _mm512_srli_epi64(s, 59));
            // The shift by 24 brings the wanted byte to the bottom and the stray bits to bit 8 and
            // above, where the narrowing to a byte drops them.
            drawn[v] = _mm512_cvtepi64_epi8(_mm512_srli_epi64(rotated, 24));
            // The state advances only after its byte is drawn. The 64-bit low product is the
            // instruction that needs avx512dq in the target.
            states[v] = _mm512_add_epi64(_mm512_mullo_epi64(s, multiplier), increment);
        }
        // The high half is the first argument, so drawn[0] supplies bytes 0 to 7 and drawn[3]
        // bytes 24 to 31.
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

// Eight vectors of four lanes, each lane's byte at the low end of its 64 bits, packed into 32
// bytes. The packs interleave the lanes; which lane lands where is read off by packing the
// lanes' own numbers once.
__attribute__((target("avx2"))) __m256i packLaneBytes(const __m256i (&lanes)[8]) {
    // Every lane must be at most 255, since the packs clamp larger values instead of cutting them.
    // They also work within 128-bit halves, so lane numbers come out as 0, 4, 1, 5, 8, 12, 9, 13
    // and so on, with lane 2 first in the upper half.
    __m256i pairs[4];
    for (std::size_t p = 0; p < 4; ++p)
        pairs[p] = _mm256_or_si256(lanes[2 * p], _mm256_slli_epi64(lanes[2 * p + 1], 32));
    return _mm256_packus_epi16(_mm256_packus_epi32(pairs[0], pairs[1]),
                               _mm256_packus_epi32(pairs[2], pairs[3]));
}

// Rather than shuffle each packed block back into order, this seeds the lanes in the order that
// makes packLaneBytes() deliver the bytes in sequence. The permutation is worked out once per
// call.
__attribute__((target("avx2"))) void applyWith256(std::span<unsigned char> bytes,
                                                  std::uint64_t state,
                                                  const KeystreamGenerator::Jump& step) {
    constexpr std::size_t kVectors = 8;
    constexpr std::size_t kLanes = kVectors * 4;
    // positionOf[lane]: the byte of a 32-byte step that the lane draws.
    alignas(32) std::uint64_t numbers[kLanes];
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        numbers[lane] = lane;
    __m256i numbered[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v)
        numbered[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(numbers + 4 * v));
    alignas(32) unsigned char landed[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(landed), packLaneBytes(numbered));
    // The inverse of `landed`: lane 4 lands at byte 1, so positionOf[4] is 1 and lane 4 is seeded
    // with the state of byte 1.
    std::size_t positionOf[kLanes];
    for (std::size_t position = 0; position < kLanes; ++position)
        positionOf[landed[position]] = position;

    KeystreamGenerator::Jump laneStep;
    std::uint64_t statesByPosition[kLanes];
    for (std::uint64_t& s : statesByPosition) {
        s = state;
        state = stepped(state, step);
        laneStep = jumpThen(laneStep, step);
    }
    alignas(32) std::uint64_t lanes[kLanes];
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        lanes[lane] = statesByPosition[positionOf[lane]];
    __m256i states[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v)
        states[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + 4 * v));

    // The 64-bit multiply from 32-bit halves: lo*lo + ((hi*lo + lo*hi) << 32).
    const __m256i multiplierLow = _mm256_set1_epi64x(static_cast<long long>(laneStep.multiplier));
    const __m256i multiplierHigh =
        _mm256_set1_epi64x(static_cast<long long>(laneStep.multiplier >> 32));
    const __m256i increment = _mm256_set1_epi64x(static_cast<long long>(laneStep.increment));
    const __m256i thirtyTwo = _mm256_set1_epi64x(32);
    const __m256i lowByte = _mm256_set1_epi64x(0xff);
    std::size_t i = 0;
    for (; i + kLanes <= bytes.size(); i += kLanes) {
        __m256i drawn[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
            const __m256i s = states[v];
            const __m256i xorshifted =
                _mm256_srli_epi64(_mm256_xor_si256(_mm256_srli_epi64(s, 18), s), 27);
            const __m256i rotation = _mm256_srli_epi64(s, 59);
            // A rotation by 0 shifts left by 32, which gives 0, as the generator's "& 31" does.
            const __m256i rotated = _mm256_or_si256(
                _mm256_srlv_epi32(xorshifted, rotation),
                _mm256_sllv_epi32(xorshifted, _mm256_sub_epi32(thirtyTwo, rotation)));
            // The mask clears the stray bits above the byte, which would otherwise make the packs
            // clamp it to a wrong value.
            drawn[v] = _mm256_and_si256(_mm256_srli_epi64(rotated, 24), lowByte);
            // Only the low 32 bits of this sum survive the later shift by 32, so a 32-bit add is
            // enough. The hi*hi product would lie wholly above bit 63 and is left out.
            const __m256i cross =
                _mm256_add_epi32(_mm256_mul_epu32(_mm256_srli_epi64(s, 32), multiplierLow),
                                 _mm256_mul_epu32(s, multiplierHigh));
            states[v] = _mm256_add_epi64(
                _mm256_add_epi64(_mm256_mul_epu32(s, multiplierLow), _mm256_slli_epi64(cross, 32)),
                increment);
        }
        auto* at = reinterpret_cast<__m256i*>(bytes.data() + i);
        _mm256_storeu_si256(at, _mm256_xor_si256(_mm256_loadu_si256(at), packLaneBytes(drawn)));
    }
    for (std::size_t v = 0; v < kVectors; ++v)
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 4 * v), states[v]);
    // Undoes the seeding order, because the tail takes its states in byte order.
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        statesByPosition[positionOf[lane]] = lanes[lane];
    // Fewer than kLanes bytes are left: byte i + k takes the state of position k.
    for (std::size_t position = 0; i < bytes.size(); ++i, ++position)
        bytes[i] ^= keystreamByte(statesByPosition[position]);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

} // namespace

KeystreamGenerator::Jump jumpThen(const KeystreamGenerator::Jump& first,
                                  const KeystreamGenerator::Jump& second) {
    // Substituting one jump into the other: 3x + 1 followed by 5x + 2 gives {15, 1 * 5 + 2 = 7}.
    // From x = 2, the single steps reach 7 and then 37, and 15 * 2 + 7 is 37 too.
    return {first.multiplier * second.multiplier,
            first.increment * second.multiplier + second.increment};
}

LaneForm fastestLaneForm() {
    // The processor is asked once, on the first call; the language makes this initialisation safe
    // when threads arrive together.
    static const LaneForm fastest = [] {
        switch (platform::widestVectorLanes()) {
        case platform::VectorLanes::Bits512:
            return LaneForm::Vectors512;
        case platform::VectorLanes::Bits256:
            return LaneForm::Vectors256;
        case platform::VectorLanes::None:
            break;
        }
        return LaneForm::Words;
    }();
    return fastest;
}

// The comparison relies on LaneForm being declared from narrowest to widest. Where Vectors256 is
// the fastest, Words and Vectors256 pass and Vectors512 does not.
bool runsHere(LaneForm form) {
#ifdef TESSARIND_VECTOR_LANES
    // Each vector form needs the narrower one's instructions too.
    return static_cast<int>(form) <= static_cast<int>(fastestLaneForm());
#else
    return form == LaneForm::Words;
#endif
}

// The form is taken as given, so callers need runsHere(form) to be true first: a vector loop on a
// processor without its instructions ends in an illegal-instruction fault.
void applyLaneKeystream(LaneForm form, std::span<unsigned char> bytes, std::uint64_t state,
                        const KeystreamGenerator::Jump& step) {
#ifdef TESSARIND_VECTOR_LANES
    if (form == LaneForm::Vectors512)
        return applyWith512(bytes, state, step);
    if (form == LaneForm::Vectors256)
        return applyWith256(bytes, state, step);
#endif
    (void)form;
    applyWithWords(bytes, state, step);
}

} // namespace tessarind::store
