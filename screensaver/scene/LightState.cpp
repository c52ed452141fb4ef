/*
 * Advances the light's angles and the highlight fade by one time step, then hands the resulting
 * light and material to the device. The state lives in the object and both are set anew on each
 * call, so a call with dt 0 sets up a device without moving anything.
 */
#include "screensaver/scene/LightState.h"

#include <algorithm>
#include <cmath>

#include "coms/random/random.h"

namespace screensaver {

namespace render = platform::render;

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

Rgb randomHighlight() {
    Rgb c;
    c.r = static_cast<float>(coms::nextRandom()) * 1.8310548e-5f;
    c.g = static_cast<float>(coms::nextRandom()) * 1.8310548e-5f;
    c.b = static_cast<float>(coms::nextRandom()) * 1.8310548e-5f;
    return c;
}

}  // namespace

void LightState::updateLight(render::RenderDevice* device, float dt) {
    if (device == nullptr) return;
    dt = std::min(dt, 0.3f);
    azimuth += 2.03f * dt;
    // One subtraction is enough, since a step adds at most 2.03 * 0.3, about 0.6 degrees.
    if (azimuth > 360.0f) azimuth -= 360.0f;
    elevation = std::max(65.0f, elevation - 5.0f * dt);
    // Grows from 1 at elevation 90 to about 1.0054 at 65, where the elevation stops.
    intensity = (90.0f - elevation) * 0.00021538463f + 1.0f;

    render::Light light;
    light.diffuse = {intensity, intensity, intensity, 1};
    light.specular = {1, 1, 1, 0};
    light.ambient = {0, 0, 0, 0};
    const float a = azimuth * kRadiansPerDegree, e = elevation * kRadiansPerDegree;
    // At elevation 90 this points straight down; as the elevation falls, the light leans towards a
    // side that turns with the azimuth.
    light.direction = {std::cos(a) * std::cos(e), -std::sin(e), std::sin(a) * std::cos(e)};
    device->setLight(0, light);
    device->lightEnable(0, true);

    highlightTimer += dt;
    // The old target becomes the new start just as the weight returns from about 1 to 0, so the
    // colour does not jump. Both colours begin black, so the first fade shows no highlight.
    if (highlightTimer > 20.0f) {
        highlightTimer = 0;
        highlightFrom = highlightTo;
        highlightTo = randomHighlight();
    }
    const float w = 0.05f * highlightTimer;
    render::Material material;
    material.diffuse = {0, 0, 0, 1};
    material.specular = {w * highlightTo.r + (1 - w) * highlightFrom.r, w * highlightTo.g + (1 - w) * highlightFrom.g,
                         w * highlightTo.b + (1 - w) * highlightFrom.b, 1};
    material.power = 500;
    device->setMaterial(material);
}

}  // namespace screensaver
