/*
 * Works out the next minute an alarm should ring, judges on a later tick whether that minute is
 * due or missed, and words the results for display. It is plain arithmetic on minute counts the
 * caller hands in, so nothing here reads a clock or keeps state.
 */
#include "alarm/core/AlarmSchedule.h"

#include <cstdio>

#include "alarm/core/Clock.h"
#include "alarm/core/Countdown.h"

namespace dawnbell {

WeekdaySet parseRepeatDays(std::string_view text) {
    WeekdaySet days = 0;
    for (char c : text)
        if (c >= '1' && c <= '7') days |= static_cast<WeekdaySet>(1u << (c - '0'));
    // Bit 0 stays clear, so a nonzero set holds a real weekday for nextAlarmMinute to find.
    return days;
}

std::string repeatDaysText(WeekdaySet days) {
    std::string text;
    for (int d = 1; d <= 7; ++d)
        if (repeatsOn(days, d)) text += static_cast<char>('0' + d);
    return text;
}

int64_t nextAlarmMinute(int64_t from, int hour, int minute, WeekdaySet days) {
    // Rounds down before 1970 too: minute -1 belongs to day -1, where plain division would give
    // day 0.
    int64_t day = from >= 0 ? from / 1440 : (from - 1439) / 1440;
    // Today's alarm may still be ahead; else one of the next seven days has a ticked weekday.
    for (int64_t d = day; d <= day + 7; ++d) {
        // Day 0 is a Thursday: from 500 (08:20) with only Thursday ticked, 07:00 gives 420,
        // already past, so d = 7 returns 10500.
        int64_t at = d * 1440 + hour * 60 + minute;
        if (at >= from && (days == 0 || repeatsOn(days, isoWeekday(d)))) return at;
    }
    return day * 1440 + 8 * 1440;  // not reached: every day of a week was looked at
}

AlarmDue alarmDue(int64_t alarmMinute, int64_t nowMinute) {
    if (nowMinute < alarmMinute) return AlarmDue::NotYet;
    return nowMinute - alarmMinute <= kLatestRingMinutes ? AlarmDue::Ring : AlarmDue::Missed;
}

TimeLeft timeLeft(int64_t fromMinute, int64_t toMinute) {
    int64_t left = toMinute > fromMinute ? toMinute - fromMinute : 0;
    // 3005 minutes give 2 days, 2 hours (50 % 24) and 5 minutes.
    return {left / 1440, static_cast<int>(left / 60 % 24), static_cast<int>(left % 60)};
}

std::string countdownText(TimeLeft left) {
    std::string clock = countdownText(HoursMinutes{left.hours, left.minutes});
    return left.days > 0 ? std::to_string(left.days) + "d " + clock : clock;
}

std::string missedAlarmText(int hour, int minute) {
    char text[32];
    std::snprintf(text, sizeof text, "Missed alarm at %02d:%02d", hour % 100, minute % 100);
    return text;
}

std::string unansweredAlarmText(int hour, int minute, int ringMinutes) {
    char text[64];
    std::snprintf(text, sizeof text, "Alarm at %02d:%02d rang %d min unanswered", hour % 100, minute % 100,
                  ringMinutes);
    return text;
}

}  // namespace dawnbell
