// When an armed alarm rings next, and what a tick of the minute watch finds.
//
// Times are local wall-clock minutes (localMinute). The watch looks at whether the alarm's
// minute lies behind the clock, not whether the clock reads that exact minute, so a jump
// over it (resume from suspend, the clock set forward, the hour skipped when daylight time
// starts) still finds it: up to kLatestRingMinutes late it rings, later it is reported as
// missed rather than ringing in the middle of the day.
//
// Repeat days are a set of ISO weekdays (1 = Monday .. 7 = Sunday), stored as their digits
// in order ("12345" for Monday to Friday); no day ticked means the alarm rings once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dawnbell {

inline constexpr int64_t kLatestRingMinutes = 60;

using WeekdaySet = uint8_t;  // bit d set: weekday d (1..7) is ticked

inline constexpr bool repeatsOn(WeekdaySet days, int isoWeekday) { return (days >> isoWeekday) & 1u; }

// The ticked days of a stored text: each digit 1..7 ticks its day, anything else is ignored.
WeekdaySet parseRepeatDays(std::string_view text);
std::string repeatDaysText(WeekdaySet days);

// The first minute at or after `from` that reads hour:minute on a ticked day (any day when
// none is ticked).
int64_t nextAlarmMinute(int64_t from, int hour, int minute, WeekdaySet days);

enum class AlarmDue { NotYet, Ring, Missed };

AlarmDue alarmDue(int64_t alarmMinute, int64_t nowMinute);

struct TimeLeft {
    int64_t days = 0;
    int hours = 0;    // 0..23
    int minutes = 0;  // 0..59
};

TimeLeft timeLeft(int64_t fromMinute, int64_t toMinute);

// "h:mm" (7:05, 0:45, 23:59), with the days in front when a day or more is left: "2d 7:05".
std::string countdownText(TimeLeft left);

// "Missed alarm at HH:MM" on the 24-hour clock.
std::string missedAlarmText(int hour, int minute);
// "Alarm at 07:00 rang 10 min unanswered": it rang, for all its ring time, and nobody stopped it.
std::string unansweredAlarmText(int hour, int minute, int ringMinutes);

}  // namespace dawnbell
