// Drawing without repetition, the one rule every play-list draw uses: with r candidates left,
// the candidate at index (r * next random value) / 32,768 is taken out and the later ones
// close the gap, keeping their order. Past 32,768 candidates one value cannot reach every
// index, so two are taken, the first as the high bits: index = (r * (a * 32,768 + b)) / 2^30. A counting tree finds the index-th remaining candidate
// in log time, so drawing thousands of entries from a hundred thousand stays cheap.
#pragma once

#include <cstddef>
#include <vector>

namespace source {

class RandomDraw {
public:
    explicit RandomDraw(size_t candidates);

    size_t remaining() const { return remaining_; }
    // Takes one candidate out (remaining() > 0) and returns its original position.
    size_t take();

private:
    size_t findRemaining(size_t index) const;  // original position of the index-th remaining
    void drop(size_t position);

    std::vector<size_t> tree_;  // Fenwick tree over "still there" flags, 1-based
    size_t remaining_;
    size_t topBit_ = 1;
};

}  // namespace source
