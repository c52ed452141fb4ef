// The frame timer: whole time units from a counter, and the seconds between the last two
// ticks. Units are microseconds: steady_clock is always there as the high-resolution counter. A run with a simulated clock (snapshots) hands in its own counter.
#pragma once

#include <cstdint>
#include <functional>

namespace screensaver {

class FrameTimer {
public:
    // A counter and its ticks per second.
    struct Counter {
        std::function<int64_t()> read;
        int64_t frequency = 0;
    };

    FrameTimer();  // runs start

    // Replaces steady_clock (a counter without a frequency is ignored); takes effect at the
    // next start.
    void useCounter(Counter counter);

    void start();
    void tick();

    bool hasCounter = false;
    int32_t unitsPerSecond = 1000;
    double tickScale = 0;
    int64_t last = 0;
    double elapsed = 0.1;  // seconds; 0.1 before the first tick

private:
    int64_t now() const;

    Counter counter_;
};

// The process-wide timer.
FrameTimer& frameTimer();

}  // namespace screensaver
