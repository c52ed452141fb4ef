/*
 * Failures push the next attempt out by a growing pause, and a success clears the run.
 */
#include "platform/sound/RetryBackoff.h"

#include <algorithm>

namespace platform {

RetryBackoff::RetryBackoff(Clock clock) : clock_(std::move(clock)) {}

bool RetryBackoff::due() const { return failures_ == 0 || clock_() >= next_; }

void RetryBackoff::failed() {
    const auto now = clock_();
    if (failures_++ == 0) firstFailure_ = now;
    // Takes the pause before it doubles: successive failures wait 0.5, 1, 2, 4, 8, 16 and then 30
    // s.
    next_ = now + pause_;
    pause_ = std::min(pause_ * 2, kLongestPause);
}

void RetryBackoff::succeeded() {
    failures_ = 0;
    pause_ = kFirstPause;
}

std::chrono::milliseconds RetryBackoff::failingFor() const {
    if (failures_ == 0) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - firstFailure_);
}

}  // namespace platform
