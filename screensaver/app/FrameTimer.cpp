/*
 * Turns a raw counter into whole microseconds and measures the seconds between two ticks. start
 * fixes the scale for the current counter and takes the first reading; each tick then stores the
 * time since the previous reading.
 */
#include "screensaver/app/FrameTimer.h"

#include <chrono>

namespace screensaver {

namespace {

FrameTimer::Counter steadyCounter() {
    using Clock = std::chrono::steady_clock;
    // The frequency is the inverse of the clock's period: a period of 1/1000000000 s gives
    // 1000000000 ticks per second.
    return {[] { return static_cast<int64_t>(Clock::now().time_since_epoch().count()); },
            static_cast<int64_t>(Clock::period::den / Clock::period::num)};
}

}  // namespace

FrameTimer::FrameTimer() : counter_(steadyCounter()) { start(); }

void FrameTimer::useCounter(Counter counter) {
    if (counter.read && counter.frequency > 0) counter_ = std::move(counter);
}

// With 1000000000 ticks per second tickScale is 0.001, so 2500000 ticks become 2500 units;
// fractions are cut off.
int64_t FrameTimer::now() const { return static_cast<int64_t>(static_cast<double>(counter_.read()) * tickScale); }

// steady_clock is always there, so the timer always runs in microseconds.
void FrameTimer::start() {
    hasCounter = true;
    unitsPerSecond = 1000000;
    tickScale = 1000000.0 / static_cast<double>(counter_.frequency);
    last = now();
}

void FrameTimer::tick() {
    int64_t current = now();
    // A step of 16667 units gives 0.016667 s.
    elapsed = static_cast<double>(current - last) / unitsPerSecond;
    last = current;
}

FrameTimer& frameTimer() {
    static FrameTimer timer;
    return timer;
}

}  // namespace screensaver
