/*
 * Keeps the latest percent behind a timed lock; each report stores a whole value, not an
 * increment, so the next one makes good a dropped one.
 */
#include "setup/install/ProgressValue.h"

#include <chrono>

namespace setup {

static constexpr std::chrono::milliseconds kLockWait{50};

void ProgressValue::report(float fraction) {
    std::unique_lock lock(mutex_, kLockWait);
    if (!lock.owns_lock()) return;
    percent_ = static_cast<int32_t>(fraction * 100.0f);
}

std::optional<int32_t> ProgressValue::read() {
    std::unique_lock lock(mutex_, kLockWait);
    if (!lock.owns_lock()) return std::nullopt;
    return percent_;
}

}  // namespace setup
