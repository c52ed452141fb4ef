/*
 * Keeps the designed rectangle of each child in dialog units and works out the pixel geometry
 * afresh from it at every growth, so repeated resizing adds up no rounding errors.
 */
#include "source/dialogs/GrowingPlacement.h"

#include <algorithm>

namespace source {

void GrowingPlacement::place(QWidget* child, QRect designed, unsigned follow) {
    children_.push_back({child, designed, follow});
    child->setGeometry(units_.rect(designed.x(), designed.y(), designed.width(), designed.height()));
}

void GrowingPlacement::grow(QSize growth) const {
    const int dx = std::max(0, growth.width()), dy = std::max(0, growth.height());
    // The lower part is the remainder, so both add up to dy exactly: 100 pixels at a share of 439
    // give 43 and 57.
    const int upper = dy * upperShare_ / 1000, lower = dy - upper;
    for (const Child& child : children_) {
        const QRect& d = child.designed;
        QRect at = units_.rect(d.x(), d.y(), d.width(), d.height());
        if (child.follow & kMoveRight) at.translate(dx, 0);
        if (child.follow & kWiden) at.setWidth(at.width() + dx);
        if (child.follow & kBelowUpper) at.translate(0, upper);
        if (child.follow & kGrowUpper) at.setHeight(at.height() + upper);
        if (child.follow & kGrowLower) at.setHeight(at.height() + lower);
        if (child.follow & kMoveToBottom) at.translate(0, dy);
        child.widget->setGeometry(at);
    }
}

}  // namespace source
