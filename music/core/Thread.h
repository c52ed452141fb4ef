// A native thread with the engine's seven-level priority table. Levels run from idle (0) to
// time critical (6); normal is 3. Here a level becomes the calling thread's nice value, idle
// becomes SCHED_IDLE; when the system refuses a raise the thread keeps its priority.
#pragma once

#include <functional>
#include <thread>

namespace music {

class Thread {
public:
    static constexpr int kLevels = 7;
    static constexpr int kNormal = 3;
    // The nice value each level stands for, lowest first (idle is SCHED_IDLE): idle, lowest,
    // below normal, normal, above normal, highest, time critical.
    static constexpr int kNiceValue[kLevels] = {19, 10, 5, 0, -5, -10, -15};

    Thread() = default;
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the function on a new thread named `name` (at most 15 characters, what profilers
    // and /proc show); false when the system has no thread for it.
    bool Create(std::function<void()> body, const char* name);
    void Join();
    bool Started() const { return thread_.joinable(); }

    // Sets the calling thread's priority to one of the seven levels (out of range: normal).
    static void SetCurrentPriority(int level);

private:
    std::thread thread_;
};

}  // namespace music
