// Where the alarm clock learns the time. The local time of day drives the countdown and
// the alarm minute; the steady seconds measure waits and never jump with the wall clock.
// Tests hand in a clock they set by hand.
#pragma once

namespace dawnbell {

struct LocalTime {
    int hour = 0;              // 0..23
    int minute = 0;            // 0..59
    double secondsOfDay = 0;   // seconds since local midnight, with fraction
};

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
