// The current time from the time service, as an instant and as local time.
//
// A web page gives only the UTC time of day: its date is the one that puts that time within
// twelve hours of the machine's clock, so a fetch just after midnight does not move the
// clock a day. A time server gives the whole instant. Local time is the system's conversion
// of that instant, with the zone's rules as they stand at that moment (on the day the
// clocks change, before the change is standard time and after it daylight time).
#pragma once

#include "alarm/timesync/TimeService.h"

#include <ctime>
#include <string>

namespace dawnbell {

// The instant whose UTC time of day is utcSeconds, within twelve hours of now.
std::time_t instantNear(int utcSeconds, std::time_t now);

// Seconds since local midnight at the instant.
int localTimeOfDay(std::time_t instant);

// The time of day in the system's time format (the locale's "%X").
std::string formatTimeOfDay(int secondsSinceMidnight);

// The local date and time of day, as the question before setting the clock shows it:
// "Friday, 18 December 2026, 16:39:47" (the locale's names and time format).
std::string formatLocalDateTime(std::time_t instant);

// How far instant is from the machine's clock now, in words: "3 min 12 s ahead of this
// computer's clock", "365 days behind this computer's clock", "the same as this computer's clock".
std::string differenceText(std::time_t instant, std::time_t now);

// A fetched date further than this from the machine's is set only after a second question.
inline constexpr long long kMaxUnaskedShiftSeconds = 24 * 3600;
bool farFromClock(std::time_t instant, std::time_t now);

struct AtomicReading {
    std::time_t instant = 0;  // UTC
    int time = 0;             // seconds since local midnight: AtomicTime
    std::string text;         // AtomicTimeText
};

// Fetches the time; now is the machine's clock, against which a time of day gets its date.
// On success fills reading and returns Ok; otherwise reading is left alone. Blocks for at
// most the limits' time-outs.
TimeFetch GetAtomicTime(const std::string& timeService, std::time_t now, AtomicReading& reading,
                        const platform::FetchLimits& limits = {});

}  // namespace dawnbell
