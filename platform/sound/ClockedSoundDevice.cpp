/*
 * Turns elapsed time into bytes read from the playing rings and hands them to the capture, if one
 * is set. The real-time thread and advance() both end in consumeFor(), which holds the feed lock
 * while it uses capture_, scratch_ and the remainders.
 */
#include "platform/sound/ClockedSoundDevice.h"

namespace platform {

namespace {
constexpr auto kTick = std::chrono::milliseconds(2);
constexpr uint64_t kNsPerSecond = 1000000000ull;
}  // namespace

ClockedSoundDevice::ClockedSoundDevice(Clock clock, double speed) : clock_(clock), speed_(speed > 0 ? speed : 1.0) {
    // Started in the body, when the members run() reads are already built.
    if (clock_ == Clock::RealTime) thread_ = std::thread([this] { run(); });
}

ClockedSoundDevice::~ClockedSoundDevice() {
    // run() tests the flag once a tick, so the join waits for the round in progress.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ClockedSoundDevice::open(const PcmFormat&, std::string&) { return true; }

void ClockedSoundDevice::setCapture(Capture capture) {
    std::lock_guard lock(feedLock());
    capture_ = std::move(capture);
}

void ClockedSoundDevice::advance(std::chrono::microseconds elapsed) { consumeFor(elapsed); }

void ClockedSoundDevice::run() {
    auto last = std::chrono::steady_clock::now();
    while (!stopping_) {
        std::this_thread::sleep_for(kTick);
        const auto now = std::chrono::steady_clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>((now - last) * speed_);
        last = now;
        consumeFor(elapsed);
    }
}

void ClockedSoundDevice::consumeFor(std::chrono::nanoseconds elapsed) {
    std::lock_guard lock(feedLock());
    // Built anew each call, so stopped and removed buffers lose their remainder.
    std::map<const SoundBuffer*, uint64_t> residual;
    for (SoundBuffer* buffer : buffers()) {
        uint64_t ns = residualNs_[buffer] + static_cast<uint64_t>(elapsed.count());
        if (!buffer->isPlaying()) continue;
        const PcmFormat& format = buffer->format();
        const uint64_t frames = ns * format.samplesPerSecond / kNsPerSecond;
        // Keeps the time too short for a frame: 2000000 ns at 44100 Hz is 88 frames, worth 1995464
        // ns, and 4536 ns carry over.
        ns -= frames * kNsPerSecond / format.samplesPerSecond;
        residual[buffer] = ns;
        const uint32_t bytes = static_cast<uint32_t>(frames * format.bytesPerFrame());
        if (bytes == 0) continue;
        if (scratch_.size() < bytes) scratch_.resize(bytes);
        buffer->consume(scratch_.data(), bytes);
        consumed_ += bytes;
        if (capture_) capture_(*buffer, scratch_.data(), bytes);
    }
    residualNs_.swap(residual);
}

}  // namespace platform
