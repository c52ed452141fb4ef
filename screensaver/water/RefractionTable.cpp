/*
 * Applies Snell's law to 256 cosines from 0 up to 255 / 256, so that refraction becomes a table
 * lookup.
 */
#include "screensaver/water/RefractionTable.h"

#include <cmath>

namespace screensaver {

RefractionTable makeRefractionTable() {
    RefractionTable table;
    const float eta = 1.0f / 1.333f;
    for (int i = 0; i < 256; ++i) {
        const float mu = static_cast<float>(i) / 256.0f;
        const float s1 = static_cast<float>(std::sin(std::acos(static_cast<double>(mu))));
        const float s2 = eta * s1;
        const float c2 = static_cast<float>(std::cos(std::asin(static_cast<double>(s2))));
        // mu never reaches 1, so s1 and s2 stay above zero and both quotients are defined.
        table[i].bend = c2 * (s1 / s2) - mu;
        table[i].ratio = -(s2 / s1);
    }
    return table;
}

}  // namespace screensaver
