// How long a snooze has run, measured on the time of day so that it carries across midnight.
#pragma once

#include <cstdint>

namespace dawnbell {

// The snooze's length in seconds is a 16-bit figure: longer snoozes are cut to this.
inline constexpr int16_t kMaxSnoozeLength = 546;

// Seconds from start to now, both seconds since midnight; a now before start means the
// clock has passed midnight since.
double secondsSince(double startSecondsOfDay, double nowSecondsOfDay);

// True once more than lengthMinutes have passed since start.
bool snoozeOver(double startSecondsOfDay, double nowSecondsOfDay, int16_t lengthMinutes);

}  // namespace dawnbell
