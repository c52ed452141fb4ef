/*
 * One atomic word holds the whole state; seeding overwrites it and each draw advances it.
 */
#include "coms/random/random.h"

#include <atomic>

namespace coms {

namespace {

std::atomic<uint32_t> state{1};

uint32_t advance(uint32_t x) { return x * 214013u + 2531011u; }

}  // namespace

void seedRandom(uint32_t seed) { state.store(seed, std::memory_order_relaxed); }

int nextRandom() {
    uint32_t old = state.load(std::memory_order_relaxed);
    // A failed exchange reloads old, so next is recomputed and no draw repeats another's step.
    uint32_t next = advance(old);
    while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed)) next = advance(old);
    return static_cast<int>((next >> 16) & 0x7FFF);
}

}  // namespace coms
