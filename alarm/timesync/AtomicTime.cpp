#include "alarm/timesync/AtomicTime.h"

#include "alarm/timesync/Daylight.h"
#include "platform/timezone/TimeZone.h"

#include <ctime>

namespace dawnbell {

int localTimeOfDay(int utcSeconds, int biasMinutes)
{
    constexpr int kDay = 24 * 3600;
    const long long local = static_cast<long long>(utcSeconds) - static_cast<long long>(biasMinutes) * 60;
    const long long ofDay = local % kDay;
    return static_cast<int>(ofDay < 0 ? ofDay + kDay : ofDay);
}

std::string formatTimeOfDay(int secondsSinceMidnight)
{
    std::tm time{};
    time.tm_hour = secondsSinceMidnight / 3600;
    time.tm_min = secondsSinceMidnight / 60 % 60;
    time.tm_sec = secondsSinceMidnight % 60;
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%X", &time);
    return std::string(text, n);
}

int todaysLocalBiasMinutes()
{
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const int year = today.tm_year + 1900;
    platform::TimeZoneInformation zone;
    platform::GetTimeZoneInformation(year, zone);
    return localBiasMinutes(zone, year, today.tm_mon + 1, today.tm_mday);
}

TimeFetch GetAtomicTime(const std::string& timeService, int& atomicTime, std::string& atomicTimeText,
                        const platform::FetchLimits& limits)
{
    atomicTimeText.clear();
    const int bias = todaysLocalBiasMinutes();
    TimeService service;
    if (parseTimeService(timeService, service) != TimeServiceParse::Ok)
        return TimeFetch::NoService;
    int utcSeconds = 0;
    const TimeFetch fetched = fetchUtcTimeOfDay(service, limits, utcSeconds);
    if (fetched != TimeFetch::Ok)
        return fetched;
    atomicTime = localTimeOfDay(utcSeconds, bias);
    atomicTimeText = formatTimeOfDay(atomicTime);
    return TimeFetch::Ok;
}

} // namespace dawnbell
