/*
 * Measures a snooze by time of day.
 */
#include "alarm/core/SnoozeTiming.h"

namespace dawnbell {

double secondsSince(double startSecondsOfDay, double nowSecondsOfDay) {
    double elapsed = nowSecondsOfDay - startSecondsOfDay;
    // From 86340 (23:59) to 60 (00:01) is -86280, which becomes 120 seconds.
    return elapsed < 0 ? elapsed + 86400.0 : elapsed;
}

bool snoozeOver(double startSecondsOfDay, double nowSecondsOfDay, int16_t lengthMinutes) {
    return secondsSince(startSecondsOfDay, nowSecondsOfDay) > lengthMinutes * 60.0;
}

}  // namespace dawnbell
