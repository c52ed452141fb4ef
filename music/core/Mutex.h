// Recursive mutex with a timed acquire, as every engine object uses it.
#pragma once

#include <chrono>
#include <mutex>

namespace music {

class Mutex {
public:
    static constexpr long kForever = -1;
    // True when acquired; a time-out of kForever waits as long as it takes.
    bool Acquire(long timeoutMs = kForever) {
        if (timeoutMs == kForever) {
            mutex_.lock();
            return true;
        }
        return mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs));
    }
    void Release() { mutex_.unlock(); }
    // For std::lock_guard and friends.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_timed_mutex mutex_;
};

}  // namespace music
