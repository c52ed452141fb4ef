// A sound device without a sound card: each playing buffer is consumed at its real byte rate,
// measured by a clock. In real-time mode a thread follows the steady clock (optionally sped up);
// in manual mode the caller moves the clock with advance(). What is consumed can be captured.
// By default a buffer is taken frame by frame as the clock passes; with a period it is taken
// as a card's callback takes it, a whole period at a time: the first the moment the buffer
// starts, each next one once the clock has played the one before.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>

#include "platform/sound/SoundDevice.h"

namespace platform {

class ClockedSoundDevice final : public SoundDevice {
public:
    enum class Clock { RealTime, Manual };
    // Called with the feed lock held for every span consumed from a playing buffer.
    using Capture = std::function<void(const SoundBuffer& buffer, const uint8_t* bytes, uint32_t count)>;

    // periodFrames counts each buffer's own frames; 0 takes them as the clock passes.
    explicit ClockedSoundDevice(Clock clock = Clock::RealTime, double speed = 1.0, uint32_t periodFrames = 0);
    ~ClockedSoundDevice() override;

    bool open(const PcmFormat& primary, std::string& error) override;
    const char* name() const override { return "clocked"; }
    // The period, or without one what a tick of the clock takes (one frame in manual mode).
    uint32_t periodBytes(const PcmFormat& format) const override;

    void setCapture(Capture capture);
    // Manual mode: lets the given time pass for every playing buffer.
    void advance(std::chrono::microseconds elapsed);
    uint64_t consumedBytes() const { return consumed_.load(); }

protected:
    void started(SoundBuffer& buffer) override;

private:
    // A playing buffer's clock and what has been taken of it since it started.
    struct Pace {
        uint64_t residualNs = 0;
        uint64_t clockFrames = 0;
        uint64_t takenFrames = 0;
    };
    void run();
    void consumeFor(std::chrono::nanoseconds elapsed);
    // With the feed lock held.
    void take(SoundBuffer& buffer, uint64_t frames);

    Clock clock_;
    double speed_;
    uint32_t periodFrames_;
    // These three under the feed lock.
    Capture capture_;
    std::map<const SoundBuffer*, Pace> paces_;
    std::vector<uint8_t> scratch_;
    std::atomic<uint64_t> consumed_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace platform
