// The current local time of day from the time service, converted with the local zone.
#pragma once

#include "alarm/timesync/TimeService.h"

#include <string>

namespace dawnbell {

// Local time of day (seconds since midnight) for a UTC time of day and a bias in minutes;
// passing midnight wraps into the other day's clock time.
int localTimeOfDay(int utcSeconds, int biasMinutes);

// The time of day in the system's time format (the locale's "%X").
std::string formatTimeOfDay(int secondsSinceMidnight);

// The bias that applies today in the local zone.
int todaysLocalBiasMinutes();

// Fetches the time and, on success, sets atomicTime (seconds since midnight, local) and
// atomicTimeText and returns Ok. atomicTimeText is emptied first, so it is empty after any
// failure; atomicTime then keeps its value. Blocks for at most the limits' time-outs.
TimeFetch GetAtomicTime(const std::string& timeService, int& atomicTime, std::string& atomicTimeText,
                        const platform::FetchLimits& limits = {});

} // namespace dawnbell
