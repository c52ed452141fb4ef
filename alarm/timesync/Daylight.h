// Whether daylight time applies on a given day, decided by whole days as the alarm clock
// always has: the change day to daylight time counts as daylight time all day, the change
// day back as standard time all day; the hour of the change is not looked at.
#pragma once

#include "platform/timezone/TimeZone.h"

namespace dawnbell {

// Day of the month a change rule falls on in `year` (occurrence 5 = last such weekday).
int changeDayOfMonth(const platform::SystemTime& rule, int year);

bool daylightTimeApplies(const platform::TimeZoneInformation& zone, int year, int month, int day);

// Minutes to subtract from UTC to get local time on that day: Bias plus the daylight or
// standard bias.
int localBiasMinutes(const platform::TimeZoneInformation& zone, int year, int month, int day);

} // namespace dawnbell
