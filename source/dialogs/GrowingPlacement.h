// Children placed in dialog units on a dialog that may grow past its designed size: each child
// says which edges follow the growth. Width growth goes to the children that widen and moves
// those on the right; height growth is shared by two stacked boxes (an upper and a lower part,
// in proportion to their designed heights) and moves the children below them.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

#include "source/dialogs/DialogUnits.h"

namespace source {

enum Follow : unsigned {
    kStay = 0,
    kMoveRight = 1,     // keeps its distance to the right edge
    kWiden = 2,         // takes all the width growth
    kGrowUpper = 4,     // takes the upper part of the height growth
    kBelowUpper = 8,    // moves down by the upper part
    kGrowLower = 16,    // takes the lower part of the height growth
    kMoveToBottom = 32  // keeps its distance to the bottom edge
};

class GrowingPlacement {
public:
    // upperShare: the upper part's share of height growth, in 1/1000.
    GrowingPlacement(DialogUnits units, int upperShare) : units_(units), upperShare_(upperShare) {}

    // Places the child at its designed rectangle (dialog units) and remembers how it follows.
    void place(QWidget* child, QRect designed, unsigned follow = kStay);
    // Places every child for a dialog grown by `growth` pixels past its designed size.
    void grow(QSize growth) const;

private:
    struct Child {
        QWidget* widget;
        QRect designed;
        unsigned follow;
    };

    DialogUnits units_;
    int upperShare_;
    std::vector<Child> children_;
};

}  // namespace source
