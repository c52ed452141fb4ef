// Where the alarm clock learns the time. The local time of day drives the countdown and
// the alarm minute; the steady seconds measure waits and never jump with the wall clock.
// Tests hand in a clock they set by hand.
#pragma once

#include <cstdint>

namespace dawnbell {

struct LocalTime {
    int hour = 0;             // 0..23
    int minute = 0;           // 0..59
    double secondsOfDay = 0;  // seconds since local midnight, with fraction
    int64_t day = 0;          // the local date as days since 1970-01-01
};

// The wall clock's minute as one count (local date and time, not UTC): a clock set forward,
// a resume from suspend or the hour skipped when daylight time starts all move it on.
inline int64_t localMinute(const LocalTime& t) { return t.day * 1440 + t.hour * 60 + t.minute; }

// The same in seconds, with fraction.
inline double localSeconds(const LocalTime& t) { return static_cast<double>(t.day) * 86400 + t.secondsOfDay; }

// 1 = Monday .. 7 = Sunday.
inline int isoWeekday(int64_t day) { return static_cast<int>(((day + 3) % 7 + 7) % 7) + 1; }

// Days since 1970-01-01 of a date on the Gregorian calendar.
int64_t daysFromCivil(int year, int month, int dayOfMonth);

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
    virtual double steadySeconds() const = 0;
};

// The machine's local clock.
class SystemClock final : public Clock {
public:
    LocalTime now() const override;
    double steadySeconds() const override;
};

}  // namespace dawnbell
