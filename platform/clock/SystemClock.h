// Setting the computer's clock.
//
// Contract: setTime moves the clock to the given instant (seconds since the epoch, UTC). The
// real backend runs `timedatectl set-time` with that instant in UTC (argument vector, no
// shell) where it exists, else clock_settime; a refusal comes back as false with a reason
// fit to show the user. now() is the clock's current instant. Tests use their own backend
// and never touch the real clock.
#pragma once

#include <ctime>
#include <memory>
#include <string>

namespace platform {

class SystemClock {
public:
    virtual ~SystemClock() = default;
    virtual std::time_t now() const { return std::time(nullptr); }
    virtual bool setTime(std::time_t instant, std::string& reason) = 0;
};

SystemClock& systemClock();

// The timedatectl backend running the program at `program` (tests hand it a stand-in).
std::unique_ptr<SystemClock> timedatectlClock(std::string program);

}  // namespace platform
