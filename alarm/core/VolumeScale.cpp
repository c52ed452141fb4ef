/*
 * Converts levels with an exponential curve and its logarithm, and steps a fade through callbacks
 * that set the level and pass the time.
 */
#include "alarm/core/VolumeScale.h"

#include <cmath>

namespace dawnbell {

namespace {
constexpr double kSlope = -0.7497;
}

std::optional<int32_t> playerVolumeForLevel(float level) {
    // The range test is negated so that NaN, which fails both comparisons, is refused too.
    if (!(level >= 0.0f && level <= 10.0f)) return std::nullopt;
    return static_cast<int32_t>(std::nearbyint(-10000.0 * std::exp(kSlope * level)));
}

std::optional<int16_t> levelForPlayerVolume(int32_t playerVolume) {
    if (playerVolume < -10000 || playerVolume > 0) return std::nullopt;
    if (playerVolume == 0) return int16_t{10};
    // For -236 the ratio is 0.0236, its logarithm about -3.75, and dividing by the slope gives
    // level 5.
    return static_cast<int16_t>(std::nearbyint(std::log(playerVolume / -10000.0) / kSlope));
}

void runFade(int16_t speed, int16_t volume, const std::function<void(float)>& setLevel,
             const std::function<void(float)>& wait) {
    if (speed == 0 || volume == 0) return;
    float pause = 1.0f / std::abs(static_cast<float>(speed));
    bool up = speed > 0;
    setLevel(up ? 0.0f : static_cast<float>(volume));
    // Single-precision steps of 0.1, as the ramp has always counted them.
    for (float f = 1.0f; f <= static_cast<float>(volume); f += 0.1f) {
        setLevel(up ? f : static_cast<float>(volume) - f);
        wait(pause);
    }
    setLevel(up ? static_cast<float>(volume) : 0.0f);
}

}  // namespace dawnbell
