// How many threads the band pool draws with: as few as keep frames on time.
//
// Each frame reports how long the device took to draw it and how long the frame lasted, from
// one frame's start to the next (the present's wait for the refresh or the chosen frame rate
// included). A frame whose drawing took more than kTightShare of its period leaves too little
// for the scene's own work and the present, so it is tight; kTightToGrow tight frames among
// the last kWindow grow the pool by one thread, up to the most allowed, and the count starts
// afresh at the new size. A thread that did not cut the drawing's mean cost to kWorthwhile of
// what it was before is the last: the rest of the frame is not shared out, and more threads
// would only cost. The pool never shrinks: a frame that was on time with more threads says
// nothing about fewer.
#pragma once

#include <chrono>

namespace platform::render::soft {

class ThreadChoice {
public:
    using Duration = std::chrono::steady_clock::duration;

    static constexpr double kTightShare = 0.7;
    static constexpr double kWorthwhile = 0.9;
    static constexpr int kWindow = 30;
    static constexpr int kTightToGrow = 5;

    // start and most count the caller's thread too; most below start holds the count at start.
    ThreadChoice(int start, int most);

    int threads() const { return threads_; }
    // One frame's drawing cost and its period; answers the thread count from now on.
    int afterFrame(Duration cost, Duration period);

    // TESSALY_SOFT_THREADS (1 ... 16) fixes the count; else it starts at 2 (or 1 on one
    // core) and may grow to the machine's cores, at most 16.
    static ThreadChoice fromEnvironment();

private:
    void startWindow();

    int threads_;
    int most_;
    int frames_ = 0;          // in the current window
    int tight_ = 0;           // of them
    double costSum_ = 0;      // of them, in clock ticks
    double costBefore_ = -1;  // the mean cost before the last growth; -1 before any
};

}  // namespace platform::render::soft
