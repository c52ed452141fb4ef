/*
 * Turns one reading of the system clock into local time fields, and dates into the day numbers
 * that localMinute and isoWeekday build on.
 */
#include "alarm/core/Clock.h"

#include <chrono>
#include <ctime>

namespace dawnbell {

LocalTime SystemClock::now() const {
    auto wall = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    // What remains past the whole second, taken from the same reading so that the two belong
    // together.
    double fraction = std::chrono::duration<double>(wall.time_since_epoch()).count() - static_cast<double>(seconds);
    if (fraction < 0) fraction = 0;
    return {local.tm_hour, local.tm_min, local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction,
            daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

int64_t daysFromCivil(int year, int month, int dayOfMonth) {
    // Counted from 1 March, so the leap day ends its year.
    const int64_t y = year - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Months count from March as 0, and the first term gives the days before each: April gives
    // (153 + 2) / 5 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 this is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

double SystemClock::steadySeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace dawnbell
