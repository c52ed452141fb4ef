#include "alarm/core/Clock.h"

#include <chrono>
#include <ctime>

namespace dawnbell {

LocalTime SystemClock::now() const {
    auto wall = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    double fraction = std::chrono::duration<double>(wall.time_since_epoch()).count() - static_cast<double>(seconds);
    if (fraction < 0) fraction = 0;
    return {local.tm_hour, local.tm_min, local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction};
}

double SystemClock::steadySeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace dawnbell
