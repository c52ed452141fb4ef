// The program's 0..10 volume scale against the player's hundredths of a decibel
// (-10000 silent .. 0 full), and the level steps of a fade.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace dawnbell {

// -10000 * e^(-0.7497 * level), rounded half to even; nullopt outside 0..10.
std::optional<int32_t> playerVolumeForLevel(float level);

// The level for a player volume; nullopt outside -10000..0. Volumes louder than -6 give
// levels above 10 (-1 gives 12); full volume (0), which no level produces, counts as 10.
std::optional<int16_t> levelForPlayerVolume(int32_t playerVolume);

// A fade at |speed| steps a second between silence and `volume`: speed > 0 rises from
// silence, speed < 0 falls to it. Each step calls setLevel, then wait(1/|speed|); the
// first and last setLevel calls put the ramp's ends in place. Speed 0 or volume 0: nothing.
void runFade(int16_t speed, int16_t volume, const std::function<void(float)>& setLevel,
             const std::function<void(float)>& wait);

}  // namespace dawnbell
