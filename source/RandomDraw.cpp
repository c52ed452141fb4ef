#include "source/RandomDraw.h"

#include <cstdint>

#include "coms/random/random.h"

namespace source {

RandomDraw::RandomDraw(size_t candidates) : tree_(candidates + 1, 0), remaining_(candidates) {
    // Every flag starts at 1: node i covers (i - lowbit(i), i], so it holds lowbit(i).
    for (size_t i = 1; i <= candidates; ++i) tree_[i] = i & (~i + 1);
    while (topBit_ * 2 <= candidates) topBit_ *= 2;
}

size_t RandomDraw::take() {
    constexpr uint64_t kOneValue = uint64_t{coms::kRandomMax} + 1;
    uint64_t r = remaining_;
    uint64_t value = static_cast<uint64_t>(coms::nextRandom());
    uint64_t range = kOneValue;
    if (r > kOneValue) {
        value = value * kOneValue + static_cast<uint64_t>(coms::nextRandom());
        range *= kOneValue;
    }
    size_t index = static_cast<size_t>(r * value / range);
    size_t position = findRemaining(index);
    drop(position);
    return position;
}

size_t RandomDraw::findRemaining(size_t index) const {
    size_t node = 0;
    size_t rest = index + 1;
    for (size_t step = topBit_; step > 0; step /= 2) {
        if (node + step < tree_.size() && tree_[node + step] < rest) {
            node += step;
            rest -= tree_[node];
        }
    }
    return node;  // 0-based: node + 1 is the 1-based slot
}

void RandomDraw::drop(size_t position) {
    for (size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) --tree_[i];
    --remaining_;
}

}  // namespace source
