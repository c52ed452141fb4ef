/*
 * Turns a zone's two change rules into days of the given year and compares the asked day with
 * them. changeDayOfMonth resolves one rule, daylightTimeApplies places the day between the two,
 * and localBiasMinutes picks the bias to add from that answer.
 */
#include "alarm/timesync/Daylight.h"
#include "platform/timezone/Calendar.h"

namespace dawnbell {

using platform::daysInMonth;
using platform::weekday;

namespace {

// Month and day as one comparable number.
int dayKey(int month, int day)
{
    // A month has fewer than 100 days, so keys sort by month first: March 10 is 310 and November 3
    // is 1103.
    return month * 100 + day;
}

bool validRule(const platform::SystemTime& rule)
{
    return rule.wMonth >= 1 && rule.wMonth <= 12;
}

} // namespace

int changeDayOfMonth(const platform::SystemTime& rule, int year)
{
    if (!validRule(rule))
        return 0;
    const int length = daysInMonth(year, rule.wMonth);
    // A rule with a year names a fixed date, so wDay is a day of the month here, held within the
    // month's length.
    if (rule.wYear != 0)
        return rule.wDay < 1 ? 1 : (rule.wDay > length ? length : rule.wDay);
    // The added 7 keeps the remainder from going negative. For the last Sunday of October 2024,
    // which starts on a Tuesday, first is 6, occurrence 5 gives 34, and the loop below brings it
    // back to 27.
    const int first = 1 + (static_cast<int>(rule.wDayOfWeek % 7) - weekday(year, rule.wMonth, 1) + 7) % 7;
    const int occurrence = rule.wDay < 1 ? 1 : (rule.wDay > 5 ? 5 : rule.wDay);
    int day = first + 7 * (occurrence - 1);
    while (day > length)   // 5 means the last one, which may be the fourth
        day -= 7;
    return day;
}

bool daylightTimeApplies(const platform::TimeZoneInformation& zone, int year, int month, int day)
{
    // A zone without change rules has no daylight time.
    if (!validRule(zone.StandardDate) || !validRule(zone.DaylightDate))
        return false;
    const int toDaylight = dayKey(zone.DaylightDate.wMonth, changeDayOfMonth(zone.DaylightDate, year));
    const int toStandard = dayKey(zone.StandardDate.wMonth, changeDayOfMonth(zone.StandardDate, year));
    const int today = dayKey(month, day);
    if (zone.DaylightDate.wMonth < zone.StandardDate.wMonth)
        return today >= toDaylight && today < toStandard;
    // Here daylight time runs over the new year. From October 6 to April 7, January 15 (115) is
    // below 407 and counts, while July 1 (701) meets neither test.
    return today >= toDaylight || today < toStandard;
}

int localBiasMinutes(const platform::TimeZoneInformation& zone, int year, int month, int day)
{
    return zone.Bias + (daylightTimeApplies(zone, year, month, day) ? zone.DaylightBias : zone.StandardBias);
}

} // namespace dawnbell
