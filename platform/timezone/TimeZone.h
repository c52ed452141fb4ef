// The local time zone as one record: base bias plus the two change rules.
//
// Contract: the record is derived from the zone's POSIX rule, found as the tzfile footer of
// the file TZ names (":Area/City", a path, or a name under TZDIR or /usr/share/zoneinfo),
// else TZ itself read as a rule ("EST5EDT,M3.2.0,M11.1.0"), else the footer of /etc/localtime.
// Biases are minutes with UTC = local time + bias. A rule "Mm.w.d" becomes month m,
// occurrence w (5 = last) of weekday d with year 0; the day-of-year forms "Jn" and "n" become
// the fixed date they give in the year asked for (year set). A zone without daylight time
// has StandardDate.wMonth == 0. Files are read up to 1 MiB; every length is checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;      // 1..12, 0 = no rule
    std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
    std::uint16_t wDay = 0;        // occurrence 1..5 with year 0, day of month otherwise
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

struct TimeZoneInformation {
    std::int32_t Bias = 0;
    std::string StandardName;
    SystemTime StandardDate;
    std::int32_t StandardBias = 0;
    std::string DaylightName;
    SystemTime DaylightDate;
    std::int32_t DaylightBias = 0;
};

// Reads a POSIX TZ rule; false (zone untouched) when it is not one.
bool timeZoneFromPosixRule(std::string_view rule, int year, TimeZoneInformation& zone);

// The rule in the footer of a version 2+ tzfile; false when the file is not one.
bool readTzfileRule(const std::string& path, std::string& rule);

// The local zone for the given year; false (and UTC) when no zone could be read.
bool GetTimeZoneInformation(int year, TimeZoneInformation& zone);

}  // namespace platform
