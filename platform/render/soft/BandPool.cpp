/*
 * Shares a job's bands between the caller and the workers. run publishes the job under lock_ with
 * a new generation number, wakes the workers and then claims bands from next_ as they do. Each
 * worker joins a generation once and counts unfinished_ down, and the last one wakes run.
 */
#include "platform/render/soft/BandPool.h"

namespace platform::render::soft {

BandPool::BandPool(int threads) { grow(threads); }

// Between runs no worker holds a generation, so a new one waits for the next.
void BandPool::grow(int threads) {
    std::lock_guard<std::mutex> hold(lock_);
    while (this->threads() < threads) workers_.emplace_back([this, seen = generation_] { work(seen); });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void BandPool::claimBands() {
    for (int band = next_.fetch_add(1); band < bands_; band = next_.fetch_add(1)) (*job_)(band);
}

void BandPool::run(int bands, const std::function<void(int)>& job) {
    if (workers_.empty()) {
        for (int band = 0; band < bands; ++band) job(band);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = &job;
        bands_ = bands;
        next_.store(0);
        unfinished_ = static_cast<int>(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    claimBands();
    std::unique_lock<std::mutex> hold(lock_);
    // Waits even for workers that got no band, since they still read job_ and bands_.
    done_.wait(hold, [this] { return unfinished_ == 0; });
    job_ = nullptr;
}

void BandPool::work(uint64_t seen) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        // Comparing generations also catches a notification sent before this worker was waiting.
        wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        hold.unlock();
        claimBands();
        hold.lock();
        if (--unfinished_ == 0) done_.notify_one();
    }
}

}  // namespace platform::render::soft
