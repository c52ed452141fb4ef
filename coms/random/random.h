// The process-wide pseudo-random generator with the classic C runtime's interface.
//
// It reproduces the classic Windows runtime's srand/rand sequence exactly:
//   state = state * 214013 + 2531011 (mod 2^32); value = (state >> 16) & 0x7FFF.
// Before the first seedRandom it behaves as if seeded with 1, as that runtime does.
// Safe to call from any thread; the sequence is shared by the whole process.
#pragma once

#include <cstdint>

namespace coms {

inline constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);

// Next value of the sequence, 0 to kRandomMax.
int nextRandom();

}  // namespace coms
