// The one turning light and its slowly changing highlight colour, shared by every render
// unit: each unit's drawing advances it, so with two units it turns twice as fast.
//
// updateLight(device, dt) advances the state by dt seconds (limited to 0.3) and sets light 0
// and the material on device; nothing happens without a device. Call it with 0 when a device
// is prepared and after every unit's scene draw. The highlight draws its colours from the
// process-wide generator (coms/random).
#pragma once

#include "platform/render/RenderDevice.h"

namespace screensaver {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

class LightState {
public:
    void updateLight(platform::render::RenderDevice* device, float dt);

    float azimuth = 0;     // degrees
    float elevation = 90;  // degrees, falls to 65 over the first 5 s
    float intensity = 1;
    float highlightTimer = 0;  // seconds into the current 20 s fade
    Rgb highlightFrom, highlightTo;
};

}  // namespace screensaver
