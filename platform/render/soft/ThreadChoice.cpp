#include "platform/render/soft/ThreadChoice.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform::render::soft {

namespace {

constexpr int kMostThreads = 16;

}  // namespace

ThreadChoice::ThreadChoice(int start, int most) : threads_(std::max(start, 1)), most_(std::max(most, threads_)) {}

int ThreadChoice::afterFrame(Duration cost, Duration period) {
    if (threads_ >= most_ || period <= Duration::zero()) return threads_;
    if (static_cast<double>(cost.count()) > kTightShare * static_cast<double>(period.count())) ++tight_;
    if (tight_ >= kTightToGrow) {
        ++threads_;
        frames_ = tight_ = 0;
    } else if (++frames_ >= kWindow) {
        frames_ = tight_ = 0;
    }
    return threads_;
}

ThreadChoice ThreadChoice::fromEnvironment() {
    if (const char* text = std::getenv("TESSALY_SOFT_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= kMostThreads) return {static_cast<int>(n), 0};
    }
    const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
    return {std::min(2, cores), cores};
}

}  // namespace platform::render::soft
