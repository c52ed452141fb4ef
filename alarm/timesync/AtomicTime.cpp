/*
 * Turns the time service's answer into an instant, local seconds since midnight and display text.
 * GetAtomicTime parses the service, fetches, and fills the reading only once both have succeeded.
 */
#include "alarm/timesync/AtomicTime.h"

namespace dawnbell {

std::time_t instantNear(int utcSeconds, std::time_t now) {
    constexpr long long kDay = 24 * 3600;
    // The remainder of a negative time is negative in C++, so a day is added: -1 becomes 86399.
    const long long nowOfDay = ((static_cast<long long>(now) % kDay) + kDay) % kDay;
    long long instant = static_cast<long long>(now) - nowOfDay + utcSeconds;
    // With now 10 seconds past midnight and utcSeconds 86390, the first guess lies 86380 seconds
    // ahead, so a day comes off and the result is 20 seconds before now.
    if (instant - now > kDay / 2)
        instant -= kDay;
    else if (now - instant > kDay / 2)
        instant += kDay;
    return static_cast<std::time_t>(instant);
}

int localTimeOfDay(std::time_t instant) {
    std::tm local{};
    // A failed conversion gives 0, which reads the same as midnight.
    if (!localtime_r(&instant, &local)) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string formatTimeOfDay(int secondsSinceMidnight) {
    std::tm time{};
    time.tm_hour = secondsSinceMidnight / 3600;
    time.tm_min = secondsSinceMidnight / 60 % 60;
    time.tm_sec = secondsSinceMidnight % 60;
    char text[64];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const std::size_t n = std::strftime(text, sizeof text, "%X", &time);
    return std::string(text, n);
}

TimeFetch GetAtomicTime(const std::string& timeService, std::time_t now, AtomicReading& reading,
                        const platform::FetchLimits& limits) {
    TimeService service;
    if (parseTimeService(timeService, service) != TimeServiceParse::Ok) return TimeFetch::NoService;
    std::time_t instant = 0;
    const TimeFetch fetched = fetchUtcTime(service, limits, now, instant);
    if (fetched != TimeFetch::Ok) return fetched;
    reading.instant = instant;
    reading.time = localTimeOfDay(instant);
    reading.text = formatTimeOfDay(reading.time);
    return TimeFetch::Ok;
}

}  // namespace dawnbell
