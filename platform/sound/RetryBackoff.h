// When to try a lost or missing sound device again: at once the first time, then after pauses
// of 0.5 s doubling up to 30 s, so a machine without sound is asked seldom and a server that
// comes back is found soon. A success starts over. The clock is a parameter, so tests can step
// it by hand. Not thread-safe: its owner's lock guards it.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

class RetryBackoff {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kFirstPause{500}, kLongestPause{30000};

    explicit RetryBackoff(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // An attempt may be made now.
    bool due() const;
    // The attempt failed: the next one waits the current pause, which then doubles.
    void failed();
    void succeeded();
    // Some attempt failed since the last success.
    bool failing() const { return failures_ > 0; }
    // The time since the first failure of this run of failures.
    std::chrono::milliseconds failingFor() const;

private:
    Clock clock_;
    std::chrono::milliseconds pause_ = kFirstPause;
    std::chrono::steady_clock::time_point next_{}, firstFailure_{};
    int failures_ = 0;
};

}  // namespace platform
