// The hour and minute boxes of the alarm setting dialog, with their AM/PM choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "alarm/core/Countdown.h"

namespace dawnbell {

struct AlarmEntry {
    std::string hourText;    // two digits on the 12-hour clock
    std::string minuteText;  // two digits
    bool pm = false;
};

// The boxes for a stored time (19:05 gives 07, 05, PM; 00:30 gives 12, 30, AM). Values
// past the day's end roll over as a time of day does.
AlarmEntry entryForStoredTime(int hour, int minute);

// The time of day the boxes make: hours 1..12 go with AM/PM (12 AM is midnight), 0 and
// 13..23 are read on the 24-hour clock. nullopt when either box is not a whole number or
// the two do not make a time of day.
std::optional<HoursMinutes> parseAlarmEntry(std::string_view hourText, std::string_view minuteText, bool pm);

}  // namespace dawnbell
