// The scene's water clock: smooths the frame time step, keeps it within the surface's
// stability limit and times the drops and the picture changes.
//
// advance(dt) once per drawn frame: the step to simulate and how many times, whether a drop
// falls now and whether the picture changes first (every twelfth drop). A frame whose time
// would overstep the stability limit is simulated in up to kMostSteps equal steps, so the water
// and the drops keep real time at low frame rates and high speeds; only a longer pause (a
// stall, the device's creation) is cut to the limit. The first drop falls on the
// first frame (dropClock starts at 29); a release of the device resources resets the drop
// timing with restart().
#pragma once

#include <cstdint>

namespace screensaver {

class WaterClock {
public:
    struct Tick {
        float step = 0;              // smoothed time step v for WaterSurface::step
        int steps = 1;               // WaterSurface::step this many times
        bool drop = false;           // WaterSurface::drop now
        bool changePicture = false;  // before the drop
    };

    // speed = animSpeed * 0.03 + 0.2
    void setAnimSpeed(int32_t animSpeed);
    Tick advance(float dt);
    void restart();  // dropClock 2, dropCount 0

    // The stability limit alone: s * 33.333 never exceeds 0.999 * sqrt(8).
    static float limitStep(float s);
    static constexpr int kMostSteps = 4;

    float speed = 1.0f;
    float dropClock = 29.0f;
    uint32_t dropCount = 0;
    float stepRing[8] = {};
    uint32_t ringIndex = 0;
    float ringSum = 0;
};

}  // namespace screensaver
