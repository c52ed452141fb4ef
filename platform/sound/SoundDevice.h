// The sound layer: looping byte rings ("buffers") played by a device from their play cursor,
// the way a sound card's secondary buffers are. A writer locks a span of the ring (one or two
// regions when the span wraps), fills it and unlocks it; the device reads from the play cursor
// while the buffer plays, going round the ring for as long as it plays. A device is one small
// table of operations with two backends: SDL audio (SdlSoundDevice, needs the GUI build) and a
// clocked device that consumes each ring at its real byte rate (ClockedSoundDevice).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct PcmFormat {
    uint32_t channels = 2;
    uint32_t samplesPerSecond = 44100;
    uint32_t bitsPerSample = 16;

    uint32_t bytesPerFrame() const { return bitsPerSample / 8 * channels; }
    uint32_t bytesPerSecond() const { return bytesPerFrame() * samplesPerSecond; }
    // The bytes of this format that last as long as `frames` at `rate`, rounded up to a frame.
    uint32_t bytesLasting(uint64_t frames, uint32_t rate) const {
        return static_cast<uint32_t>((frames * samplesPerSecond + rate - 1) / rate * bytesPerFrame());
    }
    bool operator==(const PcmFormat&) const = default;
};

enum class SoundStatus { Ok, InvalidArgument, Failed };

class SoundDevice;

// One looping buffer. Lock/unlock and the controls are called by one writer thread; the device's
// feeding thread reads behind the play cursor.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    uint32_t size() const { return static_cast<uint32_t>(memory_.size()); }
    const PcmFormat& format() const { return format_; }
    // Never given to another buffer of the process, unlike the buffer's address: what a device
    // keeps per buffer is keyed by it.
    uint64_t id() const { return id_; }

    // The span [offset, offset + bytes) of the ring; second is null when it does not wrap. Until
    // the matching unlock the device does not read (so: no other call on this device between).
    SoundStatus lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                     uint32_t* secondBytes);
    // Ends a lock; the regions must be the ones lock gave.
    SoundStatus unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);
    // Starts the buffer from its cursor; a device that takes whole periods may take the first one
    // at once, as a card does.
    SoundStatus play();
    SoundStatus stop();
    SoundStatus setCurrentPosition(uint32_t offset);
    uint32_t currentPosition() const { return cursor_.load(); }
    // Buffers here are never lost; restoring one always works.
    SoundStatus restore() { return SoundStatus::Ok; }
    // Calls `notify` once, on the device's feeding thread with its feed lock held, when the play
    // cursor next reaches or passes `offset`, as a card's position notification does: a writer
    // sleeps until there is room instead of guessing when the device takes its next period. One
    // at a time (a new one replaces the last); stopping or moving the cursor drops it.
    SoundStatus notifyWhenPassed(uint32_t offset, std::function<void()> notify);
    bool isPlaying() const { return playing_.load(); }

    // For devices, with the device's feed lock held: copies bytes from the play cursor into out
    // (silence when stopped) and moves the cursor on round the ring.
    void consume(uint8_t* out, uint32_t bytes);

private:
    friend class SoundDevice;
    SoundBuffer(SoundDevice& device, const PcmFormat& format, uint32_t bytes);
    // With the feed lock held, after the cursor moved `moved` bytes on from `from`.
    void notifyIfPassed(uint32_t from, uint32_t moved);

    SoundDevice& device_;
    const uint64_t id_;
    PcmFormat format_;
    std::vector<uint8_t> memory_;
    bool locked_ = false;  // the writer's: between lock and unlock
    std::atomic<uint32_t> cursor_{0};
    std::atomic<bool> playing_{false};
    // The device's feed lock guards the notification.
    std::function<void()> notify_;
    uint32_t notifyOffset_ = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;
    // Opens the device for the primary format (a hint: the device plays at its own format and
    // converts). Idempotent; false with a message when there is no device.
    virtual bool open(const PcmFormat& primary, std::string& error) = 0;
    virtual const char* name() const = 0;
    // Called by a writer now and then: a device that was lost (its sound server went away) is
    // opened again when its retry is due. False while it is lost; its buffers stand still
    // meanwhile, so playback goes on where it stopped.
    virtual bool keepOpen() { return true; }
    // The most bytes the device takes from a playing buffer of this format at once (its period,
    // in the buffer's own frames); what a writer keeps queued ahead of the cursor must outlast it.
    // Valid once open.
    virtual uint32_t periodBytes(const PcmFormat& format) const = 0;

    // A new looping buffer on this device; null for an unusable format or size.
    std::unique_ptr<SoundBuffer> createBuffer(const PcmFormat& format, uint32_t bytes);

    // Output gain of the device, 0 to 65535 for each channel (the mixer's wave-out volume).
    void setGain(uint32_t left, uint32_t right);
    void gain(uint32_t& left, uint32_t& right) const;

protected:
    // Called once a stopped buffer starts playing, without the feed lock held.
    virtual void started(SoundBuffer&) {}
    // Backends call these from their feeding thread.
    std::mutex& feedLock() { return feedLock_; }
    std::list<SoundBuffer*>& buffers() { return buffers_; }
    float gainFactor() const { return gainFactor_.load(); }

private:
    friend class SoundBuffer;
    void attach(SoundBuffer* buffer);
    void detach(SoundBuffer* buffer);

    std::mutex feedLock_;
    std::list<SoundBuffer*> buffers_;
    std::atomic<uint32_t> gainLeft_{65535}, gainRight_{65535};
    std::atomic<float> gainFactor_{1.0f};
};

}  // namespace platform
