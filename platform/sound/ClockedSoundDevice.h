// A sound device without a sound card: each playing buffer is consumed at its real byte rate,
// measured by a clock. In real-time mode a thread follows the steady clock (optionally sped up);
// in manual mode the caller moves the clock with advance(). What is consumed can be captured.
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

    explicit ClockedSoundDevice(Clock clock = Clock::RealTime, double speed = 1.0);
    ~ClockedSoundDevice() override;

    bool open(const PcmFormat& primary, std::string& error) override;
    const char* name() const override { return "clocked"; }

    void setCapture(Capture capture);
    // Manual mode: lets the given time pass for every playing buffer.
    void advance(std::chrono::microseconds elapsed);
    uint64_t consumedBytes() const { return consumed_.load(); }

private:
    void run();
    void consumeFor(std::chrono::nanoseconds elapsed);

    Clock clock_;
    double speed_;
    Capture capture_;
    std::map<const SoundBuffer*, uint64_t> residualNs_;
    std::vector<uint8_t> scratch_;
    std::atomic<uint64_t> consumed_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace platform
