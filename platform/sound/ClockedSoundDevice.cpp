/*
 * Plays sound buffers against a clock instead of hardware: it consumes the bytes a real device
 * would have used by now and hands them to an optional capture. Time comes from a thread in
 * real-time mode or from advance, and both end in consumeFor. Pace entries, the scratch memory and
 * the capture are used under feedLock. With a period set, data is taken in whole periods, the
 * first at once in started.
 */
#include "platform/sound/ClockedSoundDevice.h"

#include <cmath>

namespace platform {

namespace {
constexpr auto kTick = std::chrono::milliseconds(2);
constexpr uint64_t kNsPerSecond = 1000000000ull;
}  // namespace

ClockedSoundDevice::ClockedSoundDevice(Clock clock, double speed, uint32_t periodFrames)
    : clock_(clock), speed_(speed > 0 ? speed : 1.0), periodFrames_(periodFrames) {
    // Started in the constructor's body, when all members are already initialised for run to use.
    if (clock_ == Clock::RealTime) thread_ = std::thread([this] { run(); });
}

ClockedSoundDevice::~ClockedSoundDevice() {
    // The flag must be set before the join, or run would never leave its loop.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ClockedSoundDevice::open(const PcmFormat&, std::string&) { return true; }

uint32_t ClockedSoundDevice::periodBytes(const PcmFormat& format) const {
    if (periodFrames_) return periodFrames_ * format.bytesPerFrame();
    if (clock_ == Clock::Manual) return format.bytesPerFrame();
    const double tickSeconds = std::chrono::duration<double>(kTick).count();
    // Frames used up in one tick, rounded up: at speed 1 and 44100 Hz, 2 ms is 88.2 frames, so 89.
    return static_cast<uint32_t>(std::ceil(tickSeconds * speed_ * format.samplesPerSecond)) * format.bytesPerFrame();
}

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

void ClockedSoundDevice::started(SoundBuffer& buffer) {
    if (!periodFrames_) return;
    std::lock_guard lock(feedLock());
    // Checked under the lock, as the buffer may have stopped by the time it is held.
    if (!buffer.isPlaying()) return;
    Pace& pace = paces_[&buffer];
    pace = {};
    take(buffer, periodFrames_);
    pace.takenFrames = periodFrames_;
}

void ClockedSoundDevice::take(SoundBuffer& buffer, uint64_t frames) {
    const uint32_t bytes = static_cast<uint32_t>(frames * buffer.format().bytesPerFrame());
    if (bytes == 0) return;
    if (scratch_.size() < bytes) scratch_.resize(bytes);
    buffer.consume(scratch_.data(), bytes);
    consumed_ += bytes;
    if (capture_) capture_(buffer, scratch_.data(), bytes);
}

void ClockedSoundDevice::consumeFor(std::chrono::nanoseconds elapsed) {
    std::lock_guard lock(feedLock());
    std::map<const SoundBuffer*, Pace> kept;
    for (SoundBuffer* buffer : buffers()) {
        const auto known = paces_.find(buffer);
        // With a period, a buffer's periods are counted from the start that took its first one.
        if (!buffer->isPlaying() || (periodFrames_ && known == paces_.end())) continue;
        Pace pace = known == paces_.end() ? Pace{} : known->second;
        const uint32_t rate = buffer->format().samplesPerSecond;
        uint64_t ns = pace.residualNs + static_cast<uint64_t>(elapsed.count());
        const uint64_t frames = ns * rate / kNsPerSecond;
        // Keeps the time that made no whole frame, so rounding does not add up to drift: 2 ms at
        // 44100 Hz gives 88 frames and leaves 4536 ns.
        pace.residualNs = ns - frames * kNsPerSecond / rate;
        pace.clockFrames += frames;
        if (!periodFrames_) {
            take(*buffer, pace.clockFrames - pace.takenFrames);
            pace.takenFrames = pace.clockFrames;
        }
        // Stays ahead of the clock by up to one period: with 100 frames a period and 100 taken at
        // the start, clock frame 99 takes nothing and frame 100 takes the next 100.
        while (periodFrames_ && pace.takenFrames <= pace.clockFrames) {
            take(*buffer, periodFrames_);
            pace.takenFrames += periodFrames_;
        }
        kept[buffer] = pace;
    }
    // Buffers that stopped or are gone were not copied to kept, so their entries end here and no
    // stale pointer remains as a key.
    paces_.swap(kept);
}

}  // namespace platform
