// The countdown to the alarm and the time texts the windows show.
#pragma once

#include <string>

namespace dawnbell {

struct HoursMinutes {
    int hours = 0;    // 0..23
    int minutes = 0;  // 0..59
};

// "h:mm": 7:05, 0:45, 23:59.
std::string countdownText(HoursMinutes left);

// "hh:mm AM" on the 12-hour clock: 07:00 AM, 12:30 AM, 07:05 PM.
std::string clockText(int hour, int minute);

// "hh:mm:ss AM": 07:05:00 PM.
std::string clockTextWithSeconds(int hour, int minute, int second);

}  // namespace dawnbell
