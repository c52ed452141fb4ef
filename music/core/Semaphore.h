// Counting semaphore used both as a wake-up signal and as a lock. A maximum count merges posts
// beyond it (a wake-up signal needs only one pending post), so counts never grow without bound.
// Closing it lets every present and later wait return at once: a stage that shuts down closes
// its signals, so no thread of it can block again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

namespace music {

class Semaphore {
public:
    explicit Semaphore(int32_t initial, int32_t maximum = std::numeric_limits<int32_t>::max())
        : count_(initial), max_(maximum) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Wait() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return count_ > 0 || closed_; });
        if (count_ > 0) --count_;
    }
    // True when taken before the time-out.
    bool TimedWait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, timeout, [this] { return count_ > 0 || closed_; })) return false;
        if (count_ > 0) --count_;
        return true;
    }
    void Post() {
        {
            std::lock_guard lock(mutex_);
            if (count_ < max_) ++count_;
        }
        ready_.notify_one();
    }

    void Close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int32_t count_;
    int32_t max_;
    bool closed_ = false;
};

}  // namespace music
