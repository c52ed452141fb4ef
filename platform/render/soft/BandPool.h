// A small pool of threads that runs one job over numbered bands, the calling thread taking
// bands too; run returns when every band is done. Bands are claimed one at a time, so a
// slow band does not hold the others up.
//
// One thread calls run and grow, never both at once (the device's); the pool's threads live
// until destruction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::render::soft {

class BandPool {
public:
    // threads counts the caller: 1 starts none.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    void run(int bands, const std::function<void(int)>& job);
    // Starts threads until there are this many; fewer leaves the pool as it is.
    void grow(int threads);

private:
    void work(uint64_t seen);
    void claimBands();

    std::vector<std::thread> workers_;
    // Guards job_, bands_, generation_, unfinished_ and stopping_; wake_ and done_ go with it.
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    uint64_t generation_ = 0;
    int unfinished_ = 0;  // workers still in the current generation
    bool stopping_ = false;
    std::atomic<int> next_{0};  // the next band to claim; reset under lock_ before a generation
};

}  // namespace platform::render::soft
