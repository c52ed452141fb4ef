/*
 * Decides after each frame whether the drawing gets one more thread. Frame costs gather in a
 * window; enough tight frames end it early, and their mean cost is compared with the mean before
 * the last growth. Growth stops for good once a thread brought too little.
 */
#include "platform/render/soft/ThreadChoice.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform::render::soft {

namespace {

constexpr int kMostThreads = 16;

}  // namespace

// threads_ is declared before most_, so it is already set here, and 1 <= threads_ <= most_ holds.
ThreadChoice::ThreadChoice(int start, int most) : threads_(std::max(start, 1)), most_(std::max(most, threads_)) {}

void ThreadChoice::startWindow() {
    frames_ = tight_ = 0;
    costSum_ = 0;
}

int ThreadChoice::afterFrame(Duration cost, Duration period) {
    if (threads_ >= most_ || period <= Duration::zero()) return threads_;
    const auto ticks = static_cast<double>(cost.count());
    ++frames_;
    costSum_ += ticks;
    if (ticks > kTightShare * static_cast<double>(period.count())) ++tight_;
    if (tight_ < kTightToGrow) {
        if (frames_ >= kWindow) startWindow();
        return threads_;
    }
    const double mean = costSum_ / frames_;
    // With a mean of 10 ms before the last growth, 9.5 ms now exceeds 9 ms and fixes the count.
    if (costBefore_ >= 0 && mean > kWorthwhile * costBefore_) {
        most_ = threads_;
        return threads_;
    }
    costBefore_ = mean;
    ++threads_;
    startWindow();
    return threads_;
}

ThreadChoice ThreadChoice::fromEnvironment() {
    if (const char* text = std::getenv("TESSALY_SOFT_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // A most of 0 is raised to n by the constructor, which rules out growth.
        if (end != text && *end == '\0' && n >= 1 && n <= kMostThreads) return {static_cast<int>(n), 0};
    }
    const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
    return {std::min(2, cores), cores};
}

}  // namespace platform::render::soft
