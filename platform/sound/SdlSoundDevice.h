// The machine's sound device through SDL2 audio. The device is opened once at its own rate and
// format (the primary format is asked for, any rate and channel count accepted); every buffer
// of another format (say mono 22.05 kHz) gets an SDL_AudioStream converting it to the device's,
// kept by the buffer's id; a buffer in the device's own format is mixed as it is. The playing
// buffers are mixed. SDL's non-real-time drivers ("disk", "dummy") take samples as fast
// as they are given; there the device keeps the pace of a sound card itself, by the steady clock,
// so the buffers play as they would on a card and the disk driver records exactly that.
// A device that cannot be opened, or is lost when its sound server goes away, is tried again
// after the pauses of a RetryBackoff; between tries nothing calls into SDL, and the sound
// libraries' own messages are silenced after the first failure. Each run of failures is told in
// one line on stderr, and so is a device that came back. While the device is lost the buffers'
// cursors stand still. On a real-time driver the device runs from the first buffer's start, so
// its first period is sound.
#pragma once

#include <chrono>
#include <map>

#include "platform/sound/RetryBackoff.h"
#include "platform/sound/SoundDevice.h"

struct _SDL_AudioStream;

namespace platform {

class SdlSoundDevice final : public SoundDevice {
public:
    // The period asked of SDL, in frames.
    static constexpr uint16_t kPeriodFrames = 16384;

    explicit SdlSoundDevice(RetryBackoff::Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~SdlSoundDevice() override;

    bool open(const PcmFormat& primary, std::string& error) override;
    bool keepOpen() override;
    const char* name() const override { return "sdl"; }
    // One callback's worth: the obtained period, converted to the buffer's rate.
    uint32_t periodBytes(const PcmFormat& format) const override;

    // The device's own format once open.
    PcmFormat deviceFormat() const { return device_; }
    // Times SDL was asked to open the device.
    int attempts() const { return attempts_; }

protected:
    void started(SoundBuffer& buffer) override;

private:
    // With openLock_ held.
    bool openNow(std::string& error);
    bool openDevice(std::string& error);
    void closeDevice();
    bool lost() const;
    static void callback(void* self, uint8_t* out, int length);
    void fill(uint8_t* out, uint32_t length);
    // Sleeps until the device's clock reaches the samples given so far (non-real-time drivers),
    // when they are more than a little ahead of it.
    void keepPace(uint32_t deviceBytes);
    _SDL_AudioStream* streamFor(const SoundBuffer& buffer);
    void dropStreamsOfRemovedBuffers();
    // Adds `length` device bytes of the buffer to the mix.
    void mixConverted(SoundBuffer& buffer, uint32_t length);
    void mixDirect(SoundBuffer& buffer, uint32_t length);
    // The usual case, one buffer in the device's format at full gain: its bytes go out as they
    // are, with no mix. False when the mix is needed.
    bool copyAlone(uint8_t* out, uint32_t length);
    void addToMix(const uint8_t* pcm, uint32_t bytes);

    // Guards opening and closing: the device, its format, the retry and the primary format.
    std::mutex openLock_;
    RetryBackoff retry_;
    PcmFormat primary_;
    int attempts_ = 0;
    bool wasLost_ = false;
    // The device and its format are known (a probe or a running device succeeded), and a buffer
    // has played, so the device is to run.
    std::atomic<bool> ready_{false}, wanted_{false};
    std::atomic<uint32_t> deviceId_{0};
    PcmFormat device_;
    uint32_t periodFrames_ = 0;
    bool paced_ = false;
    std::chrono::steady_clock::time_point start_;
    uint64_t framesGiven_ = 0;
    // Touched only by the callback thread, under the feed lock.
    std::map<uint64_t, _SDL_AudioStream*> streams_;
    std::vector<uint8_t> source_, converted_;
    std::vector<int32_t> mix_;
};

}  // namespace platform
