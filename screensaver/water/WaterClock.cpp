#include "screensaver/water/WaterClock.h"

#include <cmath>

namespace screensaver {

void WaterClock::setAnimSpeed(int32_t animSpeed) { speed = static_cast<float>(animSpeed) * 0.03f + 0.2f; }

float WaterClock::limitStep(float s) {
    const float w = s * 33.333f;
    const float energy = w * w * 0.125f;
    if (energy > 0.999f) s *= 0.999f / std::sqrt(energy);
    return s;
}

WaterClock::Tick WaterClock::advance(float dt) {
    const float wanted = dt * speed;
    int steps = 1;
    while (steps < kMostSteps && limitStep(wanted / static_cast<float>(steps)) < wanted / static_cast<float>(steps))
        ++steps;
    const float s = limitStep(wanted / static_cast<float>(steps));
    ringSum += s - stepRing[ringIndex];
    stepRing[ringIndex] = s;
    ringIndex = (ringIndex + 1) % 8;

    Tick tick;
    tick.step = 0.125f * ringSum;
    tick.steps = steps;
    dropClock += tick.step * static_cast<float>(steps);
    if (dropClock > 3.0f) {
        dropCount += 1;
        if (dropCount > 11) {
            dropCount = 0;
            tick.changePicture = true;
        }
        dropClock = 0;
        tick.drop = true;
    }
    return tick;
}

void WaterClock::restart() {
    dropClock = 2.0f;
    dropCount = 0;
}

}  // namespace screensaver
