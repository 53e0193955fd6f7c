#pragma once

#include "store/KeystreamGenerator.h"

#include <cstdint>
#include <span>

namespace tessarind::store {

// The keystream of a one-character key, XORed into `bytes`: byte i takes the keystream byte
// of the state reached from `state` after i times `step`. Several lanes of the generator run
// side by side, each jumping as many bytes at a time as there are lanes, so that no byte
// waits on the multiply-add of the one before it. Every form gives the same bytes: plain
// 64-bit words, or 256-bit or 512-bit vectors where the processor has them.
enum class LaneForm { Words, Vectors256, Vectors512 };

// The fastest form this processor runs.
LaneForm fastestLaneForm();
bool runsHere(LaneForm form);

void applyLaneKeystream(LaneForm form, std::span<unsigned char> bytes, std::uint64_t state,
                        const KeystreamGenerator::Jump& step);

// `first`, then `second`, as one jump.
KeystreamGenerator::Jump jumpThen(const KeystreamGenerator::Jump& first,
                                  const KeystreamGenerator::Jump& second);

} // namespace tessarind::store
