/*
 * Turns a time service's answer into an instant and a local time, and words it for display.
 * GetAtomicTime is the entry for fetching; the other functions work on plain seconds and instants,
 * so they need no network.
 */
#include "alarm/timesync/AtomicTime.h"

namespace dawnbell {

std::time_t instantNear(int utcSeconds, std::time_t now) {
    constexpr long long kDay = 24 * 3600;
    // The second modulo keeps the result within 0 to 86399 for a clock before 1970, where % gives
    // a negative remainder.
    const long long nowOfDay = ((static_cast<long long>(now) % kDay) + kDay) % kDay;
    long long instant = static_cast<long long>(now) - nowOfDay + utcSeconds;
    // With the clock at 23:59 UTC and a fetched 00:01, the first guess lies 86280 s back; adding a
    // day puts it two minutes ahead.
    if (instant - now > kDay / 2)
        instant -= kDay;
    else if (now - instant > kDay / 2)
        instant += kDay;
    return static_cast<std::time_t>(instant);
}

int localTimeOfDay(std::time_t instant) {
    std::tm local{};
    if (!localtime_r(&instant, &local)) return 0;
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// For example, 59987 gives hour 16, minute 999 % 60 = 39 and second 47.
std::string formatTimeOfDay(int secondsSinceMidnight) {
    std::tm time{};
    time.tm_hour = secondsSinceMidnight / 3600;
    time.tm_min = secondsSinceMidnight / 60 % 60;
    time.tm_sec = secondsSinceMidnight % 60;
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%X", &time);
    return std::string(text, n);
}

std::string formatLocalDateTime(std::time_t instant) {
    std::tm local{};
    if (!localtime_r(&instant, &local)) return {};
    char date[96];
    const std::size_t n = std::strftime(date, sizeof date, "%A, %-d %B %Y", &local);
    return std::string(date, n) + ", " + formatTimeOfDay(localTimeOfDay(instant));
}

std::string differenceText(std::time_t instant, std::time_t now) {
    const long long shift = static_cast<long long>(instant) - static_cast<long long>(now);
    if (shift == 0) return "the same as this computer's clock";
    const long long apart = shift < 0 ? -shift : shift;
    struct Unit {
        long long seconds;
        const char* name;
    };
    constexpr Unit kUnits[] = {{24 * 3600, " days"}, {3600, " h"}, {60, " min"}, {1, " s"}};
    std::string text;
    int shown = 0;
    long long left = apart;
    for (const Unit& unit : kUnits) {
        const long long count = left / unit.seconds;
        left %= unit.seconds;
        // Leading zero units are skipped, but a zero after the first shown unit still uses up the
        // second place: 86405 s reads "1 days", without the 5 s.
        if (count == 0 && shown == 0) continue;
        if (count != 0) text += (text.empty() ? "" : " ") + std::to_string(count) + unit.name;
        if (++shown == 2) break;  // the two largest units say enough
    }
    return text + (shift > 0 ? " ahead of" : " behind") + " this computer's clock";
}

// A shift of exactly 24 hours, either way, is not yet far.
bool farFromClock(std::time_t instant, std::time_t now) {
    const long long shift = static_cast<long long>(instant) - static_cast<long long>(now);
    return shift > kMaxUnaskedShiftSeconds || shift < -kMaxUnaskedShiftSeconds;
}

TimeFetch GetAtomicTime(const std::string& timeService, std::time_t now, AtomicReading& reading,
                        const platform::FetchLimits& limits) {
    TimeService service;
    if (parseTimeService(timeService, service) != TimeServiceParse::Ok) return TimeFetch::NoService;
    // Fetching into a local leaves the caller's reading whole on failure; on success its three
    // fields all come from this one instant.
    std::time_t instant = 0;
    const TimeFetch fetched = fetchUtcTime(service, limits, now, instant);
    if (fetched != TimeFetch::Ok) return fetched;
    reading.instant = instant;
    reading.time = localTimeOfDay(instant);
    reading.text = formatTimeOfDay(reading.time);
    return TimeFetch::Ok;
}

}  // namespace dawnbell
