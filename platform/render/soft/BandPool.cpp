#include "platform/render/soft/BandPool.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace platform::render::soft {

BandPool::BandPool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

int BandPool::defaultThreads() {
    if (const char* text = std::getenv("TESSALY_SOFT_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 16) return static_cast<int>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(2u, cores));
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
    done_.wait(hold, [this] { return unfinished_ == 0; });
    job_ = nullptr;
}

void BandPool::work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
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
