/*
 * Formats times for display; the remainders by 100 hold the numbers to two digits, so the texts
 * fit their fixed buffers.
 */
#include "alarm/core/Countdown.h"

#include <cstdio>

namespace dawnbell {

std::string countdownText(HoursMinutes left) {
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", left.hours % 100, left.minutes % 100);
    return text;
}

namespace {
int twelveHour(int hour) {
    // Hours 0 and 12 both leave 0, which the 12-hour clock shows as 12; 19 gives 7.
    int h = hour % 12;
    return h == 0 ? 12 : h;
}
const char* designator(int hour) { return hour < 12 ? "AM" : "PM"; }
}  // namespace

std::string clockText(int hour, int minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d %s", twelveHour(hour), minute % 100, designator(hour));
    return text;
}

std::string clockTextWithSeconds(int hour, int minute, int second) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", twelveHour(hour), minute % 100, second % 100,
                  designator(hour));
    return text;
}

}  // namespace dawnbell
