// The progress percent shared by a worker and the page that shows it. Either side waits at
// most 50 ms for the lock and, failing that, drops its report or skips its look, so neither
// the worker nor the user interface can stall on the other.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace setup {

class ProgressValue {
public:
    // Stores fraction × 100, truncated; 1.1 (110) marks a finished job.
    void report(float fraction);
    // The percent, or none when the lock was not had in time.
    std::optional<int32_t> read();

private:
    std::timed_mutex mutex_;
    int32_t percent_ = 0;
};

inline constexpr int32_t kFinishedPercent = 102;

}  // namespace setup
