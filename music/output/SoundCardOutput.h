// Last stage of a song's pipeline, the one the player holds. SetTo assembles the pipeline (it
// owns the song's input and decode stages); its thread moves PCM blocks from the decode stage's
// EventBuffer into a looping sound buffer, keeping between 3 and 31 blocks ahead of the play
// cursor (the buffer state machine below), and turns the in-band events into the song's format,
// elapsed-time reports and the end of the song. A song ends when its last sample has been
// played: after the final block the thread waits for the play cursor to pass what is queued.
//
// Buffer states: 0 filling (stopped or just reset), 1 playing with room, 2 full (the writer
// waits), 3 ran dry (silence written; reset to 0 once fewer than 4 blocks remain).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "music/buffers/EventBuffer.h"
#include "music/core/MediaStage.h"
#include "music/core/Thread.h"
#include "music/output/Mixer.h"
#include "platform/sound/SoundDevice.h"

namespace music {

class LocalFileInput;
class MpegDecodeStage;

class SoundCardOutput : public MediaStage {
public:
    explicit SoundCardOutput(EngineContext* context);
    ~SoundCardOutput() override;

    void Pause() override;
    void Resume() override;
    void Clear() override;
    // 0, or 1 when there is no device or its buffers cannot be made.
    virtual Error Init(const OutputInfo& info);
    virtual int32_t GetVolume();
    virtual Error SetVolume(int32_t percent);
    virtual Error Reset(bool stopFirst);
    virtual Error ChangePosition(int32_t frame);
    virtual void SetDecodeStage(std::unique_ptr<MpegDecodeStage> stage);
    virtual void SetInputStage(std::unique_ptr<LocalFileInput> stage);
    virtual Error SetTo(const std::string& location);
    virtual Error Reserved() { return kError_Success; }
    // Sleeps 1 ms; true when the stage is exiting or paused.
    virtual bool Poll();
    virtual void PreBufferWait();
    virtual void ReportBufferStatus();

    // The buffer state machine's step: returns the new state, -1 without a buffer.
    int32_t GetStatus();
    int32_t BufferState() const { return state_; }
    // How often the buffer ran dry (entered state 3).
    uint32_t Underruns() const { return underruns_; }
    uint64_t PlayedBytes() const { return playedBytes_; }

    static constexpr uint32_t kBufferBlocks = 32, kHighBlocks = 31, kLowBlocks = 1, kStartBlocks = 3,
                              kSilenceBlocks = 4;

private:
    void OutputThread();
    // Handles one in-band event; false when the thread is to end.
    bool HandleEvent(std::unique_ptr<Event> event);
    // Waits for room, then moves `bytes` from the event buffer into the ring.
    Error WriteBlock(uint32_t bytes);
    Error WriteToBuffer(uint32_t bytes);
    void WriteSilence();
    // Copies `bytes` from data (zeros when null) at the write offset; false on a device error.
    bool CopyIntoBuffer(const uint8_t* data, uint32_t bytes);
    // With the position lock held: moves the counters to the play cursor; returns the queued bytes.
    uint32_t FollowPlayCursor();
    void ResetBuffer();
    void StartIfFilled();
    void ReportElapsedTime(int32_t frame);
    // Plays out what is queued after the final block; false when the stage is exiting.
    bool PlayOut();
    EventBuffer* Events() const { return static_cast<EventBuffer*>(input_); }

    std::unique_ptr<LocalFileInput> inputStage_;
    std::unique_ptr<MpegDecodeStage> decodeStage_;
    int32_t preBufferMs_ = 0;
    int64_t lastStatusSecond_ = -1;
    PullBuffer* songInput_ = nullptr;

    std::atomic<int32_t> state_{0};
    uint32_t bufferBytes_ = 0;
    uint32_t writeOffset_ = 0;
    uint32_t lastPlayCursor_ = 0;
    uint32_t highMark_ = 0, lowMark_ = 0, startMark_ = 0, silenceFill_ = 0;
    platform::SoundDevice* device_ = nullptr;
    std::atomic<bool> primaryFormatSet_{false};
    std::unique_ptr<platform::SoundBuffer> secondary_;
    platform::PcmFormat waveFormat_;
    uint32_t samplesPerSecond_ = 0, samplesPerBlock_ = 0, blockBytes_ = 0;
    std::atomic<bool> initialised_{false};
    Thread thread_;
    std::atomic<bool> resetDone_{true};
    std::atomic<bool> playing_{false};
    std::atomic<uint64_t> playedBytes_{0};
    uint32_t bytesPerSampleFrame_ = 0;
    int32_t lastFrameIndex_ = -1;
    Semaphore positionLock_{0, 1};
    Semaphore writeLock_{1, 1};
    bool noDevice_ = false;
    std::unique_ptr<Mixer> mixer_;
    std::atomic<bool> draining_{false};
    std::atomic<uint32_t> underruns_{0};
};

}  // namespace music
