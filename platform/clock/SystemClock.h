// Setting the computer's clock.
//
// Contract: setTimeOfDay moves the clock to the given local time of day on today's local date
// (the date is left alone). The real backend runs `timedatectl set-time` (argument vector,
// no shell) where it exists, else clock_settime; a refusal comes back as false with a reason
// fit to show the user. Tests use their own backend and never touch the real clock.
#pragma once

#include <memory>
#include <string>

namespace platform {

class SystemClock {
public:
    virtual ~SystemClock() = default;
    virtual bool setTimeOfDay(int secondsSinceMidnight, std::string& reason) = 0;
};

SystemClock& systemClock();

// The timedatectl backend running the program at `program` (tests hand it a stand-in).
std::unique_ptr<SystemClock> timedatectlClock(std::string program);

} // namespace platform
