// Last stage of a song's pipeline, the one the player holds. SetTo assembles the pipeline (it
// owns the song's input and decode stages); its thread moves PCM blocks from the decode stage's
// EventBuffer into a looping sound buffer, keeping it all but a block full ahead of the play
// cursor (the buffer state machine below): a full ring sleeps until the ring's position
// notification says the cursor has brought it down to the refill mark, then takes a run of
// blocks, so the thread wakes about once every two device periods. It turns the in-band events
// into the song's format, elapsed-time reports (one per block the output takes) and the end of
// the song. A song ends when its last sample has been played:
// after the final block the thread waits for the play cursor to pass what is queued.
// The player may queue the next song's stages while one plays (QueueNext): they read and decode
// ahead, and when the song's blocks are all written and the next one has the same format, its
// blocks follow in the same ring with nothing between; kEvent_SongEnded for the song that was
// left comes once the cursor has passed its last byte. A next song of another format follows
// once this one has played out, in a new ring, from what its stages have decoded ahead.
//
// Threads: the output thread owns the ring's write side (writeOffset_, blockBytes_, draining_,
// songInput_); the event thread calls Pause, Resume, Clear, Reset, ChangePosition, QueueNext and
// the volume. The locks are declared with what each guards and the order they are taken in.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/buffers/EventBuffer.h"
#include "music/core/MediaStage.h"
#include "music/core/Thread.h"
#include "music/output/Mixer.h"
#include "platform/sound/SoundDevice.h"

namespace music {

class LocalFileInput;
class MpegDecodeStage;

// Its methods stay virtual in the slot order the engine's classes share; nothing derives from it.
class SoundCardOutput final : public MediaStage {
public:
    explicit SoundCardOutput(EngineContext* context);
    ~SoundCardOutput() override;

    void Pause() override;
    void Resume() override;
    void Clear() override;
    static constexpr Error kInitFailed = 1;
    // The error text of a song that found no sound output: no fault of the song's.
    static constexpr const char* kNoOutputText = "Cannot initialize the sound output.";
    // 0, or kInitFailed when there is no device or its buffers cannot be made.
    virtual Error Init(const OutputInfo& info);
    virtual int32_t GetVolume();
    virtual Error SetVolume(int32_t percent);
    virtual Error Reset(bool stopFirst);
    virtual Error ChangePosition(int32_t frame);
    virtual void SetDecodeStage(std::unique_ptr<MpegDecodeStage> stage);
    virtual void SetInputStage(std::unique_ptr<LocalFileInput> stage);
    virtual Error SetTo(const std::string& location);
    // Prepares the next song's stages (they start reading and decoding ahead) so it can follow
    // this one without a gap. Takes the stages; 0 or the first failing code.
    virtual Error QueueNext(std::unique_ptr<LocalFileInput> input, std::unique_ptr<MpegDecodeStage> decode,
                            const std::string& location, uint32_t song);
    // Equaliser settings for the song decoding now and the one queued after it; the output
    // thread swaps and deletes stages at a join, so they are reached only here, under the lock.
    void SetEqualizer(const EqualizerEvent& equalizer);
    // The song whose blocks go into the ring: the queued one once it has been joined on.
    uint32_t WritingSong() const { return writingSong_; }
    // Sleeps 1 ms; true when the stage is exiting or paused.
    virtual bool Poll();
    virtual void PreBufferWait();
    virtual void ReportBufferStatus();

    enum BufferStateName : int32_t {
        kBufferNone = -1,    // no ring yet
        kBufferFilling = 0,  // stopped or just reset
        kBufferPlaying = 1,  // playing with room for more
        kBufferFull = 2,     // the writer waits
        kBufferDry = 3,      // ran dry: silence written; reset once fewer than 8 blocks remain
    };
    // The buffer state machine's step: returns the new state.
    int32_t GetStatus();
    int32_t BufferState() const { return state_; }
    // How often the buffer ran dry (entered state 3).
    uint32_t Underruns() const { return underruns_; }
    uint64_t PlayedBytes() const { return playedBytes_; }

    // A full ring waits until it is down to the refill mark, then takes blocks up to the high
    // mark, one block short of the ring. Playback starts once more than the device's period and
    // kStartBlocks are queued (or the whole song, when shorter); the silence after a song or an
    // underrun is as long. The ring holds kBufferBlocks (kHighBlocks up to the high mark) and the
    // refill mark is kRefillBlocks, or more of each for a device whose period needs it.
    static constexpr uint32_t kBufferBlocks = 32, kHighBlocks = 31, kRefillBlocks = 18, kLowBlocks = 1,
                              kStartBlocks = 3;
    // The decoder is woken for a refill once its block buffer is down to this share, so it
    // decodes in long runs: one that wakes often decodes each frame on a cold core.
    static constexpr int32_t kDecoderRefillPercent = 20;

private:
    // What a turn of the output thread's loop leads to.
    enum class Turn { Again, End };
    // What looking for the next block found.
    enum class Readiness { Block, Again, SongRead, Failed };
    struct QueuedSong {
        std::unique_ptr<LocalFileInput> input;
        std::unique_ptr<MpegDecodeStage> decode;  // deleted before its input
        EventBuffer* events = nullptr;
        uint32_t song = 0;
        // Its format event once taken from its buffer, when it differs from the ring's.
        std::unique_ptr<Event> format;
    };
    // A song boundary in the ring: the song was heard whole once the cursor passed `bytes`.
    struct SongEnd {
        uint64_t bytes;
        uint32_t song;
    };

    void OutputThread();
    // Waits for the first Resume and sets the thread up; false when the stage exits first.
    bool StartThread();
    Turn AwaitFormat();
    Turn PlayBlock();
    // Takes the events before the next whole block until one is there.
    Readiness WaitForBlock();
    // Every block of the song is read: the rest goes into the ring, then the next song follows
    // on or this one plays out and ends.
    Turn FinishSong();
    bool JoinNextSong();
    // The queued song, waited for while this one plays on with more than the start mark queued:
    // the player queues it once it hears that the song before this one ended, which the cursor
    // may show only as this song's last blocks go in. Null when none came in time.
    std::shared_ptr<QueuedSong> WaitForNextSong();
    // After the song played out: the queued song of another format becomes this stage's song,
    // in a new ring; false when there is none or its ring cannot be made.
    bool FollowInNextFormat();
    // When the head event changes the format inside the song: the blocks before it play out,
    // then a new ring in the new format (changed says it was one); false when the thread is to end.
    bool TakeFormatChange(bool& changed);
    // Puts the queued song's stages in place of the ended song's; endInRing when the ended
    // song's last bytes are still ahead of the cursor (a join), so its end is posted later.
    // False when `next` is no longer the queued song.
    bool TakeQueuedStages(const std::shared_ptr<QueuedSong>& next, bool endInRing);
    // Waits for the queued song's format while this one plays out; false when it has none.
    bool WaitForNextFormat(QueuedSong& next);
    bool SameFormat(const OutputInfo& info) const;
    // With the position lock held: queued bytes are gone (reset, pause, seek) and the songs
    // whose ends they held are over.
    void DiscardQueued();
    void PostPassedSongEnds();
    // Handles one in-band event; false when the thread is to end.
    bool HandleEvent(std::unique_ptr<Event> event);
    // Of the song's format; 0 before one is set.
    uint64_t BytesPerSecond() const;
    // How long a full ring plays before it is down to the refill mark.
    std::chrono::milliseconds RefillWait() const;
    // How long the device's period plays.
    std::chrono::milliseconds PeriodWait() const;
    // Asks the ring to wake the writer once the cursor leaves fewer than the refill mark queued;
    // false when it cannot.
    bool NotifyAtRefillMark();
    // Asks the ring to wake the writer once the cursor reaches or passes the ring offset.
    bool NotifyAt(uint32_t offset);
    // Half of how long the cursor takes to pass bytesLeft, at least one poll.
    std::chrono::milliseconds PlayOutWait(uint64_t bytesLeft) const;
    // Waits for room, then moves `bytes` from the event buffer into the ring.
    Error WriteBlock(uint32_t bytes);
    Error WriteToBuffer(uint32_t bytes);
    void WriteSilence();
    // Copies `bytes` from data (zeros when null) at the write offset; false on a device error.
    bool CopyIntoBuffer(const uint8_t* data, uint32_t bytes);
    // With the position lock held: moves the counters to the play cursor; returns the queued bytes.
    uint32_t FollowPlayCursor();
    // The marks and the ring's size for a device that takes periodBytes at once.
    void SetMarks(uint32_t periodBytes);
    void ResetBuffer();
    void StartIfFilled();
    void ReportElapsedTime(int32_t frame);
    // The elapsed-time and buffer reports are held back and handed to the player in one go: the
    // output thread sends them before each of its waits, so the player wakes once per run of
    // blocks, not per block.
    void HoldReport(std::unique_ptr<Event> report);
    void SendReports();
    // Sends the held-back reports first, so the player sees the events in their order.
    void Post(std::unique_ptr<Event> event) override;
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
    uint32_t highMark_ = 0, refillMark_ = 0, lowMark_ = 0, startMark_ = 0, silenceFill_ = 0;
    // What the last status step found queued ahead of the cursor.
    std::atomic<uint32_t> queuedBytes_{0};
    platform::SoundDevice* device_ = nullptr;
    std::unique_ptr<platform::SoundBuffer> secondary_;
    platform::PcmFormat waveFormat_;
    uint32_t samplesPerSecond_ = 0, samplesPerBlock_ = 0, blockBytes_ = 0, periodBytes_ = 0;
    // Set once the first ring is made (Init): before that no lock guards anything yet, and the
    // state machine, the clock and Clear leave the ring alone.
    std::atomic<bool> initialised_{false};
    Thread thread_;
    std::atomic<bool> resetDone_{true};
    std::atomic<bool> playing_{false};
    std::atomic<uint64_t> playedBytes_{0};
    uint32_t bytesPerSampleFrame_ = 0;
    int32_t lastFrameIndex_ = -1;
    // Lock order: the stage mutex (mutex_, MediaStage's), then positionLock_, then writeLock_,
    // then the device's feed lock (taken inside the SoundBuffer calls); never the other way.
    // positionLock_ guards lastPlayCursor_, playedBytes_, songStartBytes_, lastFrameIndex_,
    // songEnds_, the buffer state, the ring's size and marks while Init changes them.
    std::mutex positionLock_;
    // Guards secondary_ and writes into the ring (writeOffset_), its reset and its notification.
    std::mutex writeLock_;
    bool noDevice_ = false;
    std::unique_ptr<Mixer> mixer_;
    std::atomic<bool> draining_{false};
    // Guarded by the stage mutex. The output thread holds its own reference while it looks at
    // the song's buffers without the mutex, and takes the stages only from the song it looked
    // at: a song queued in its place meanwhile waits for the next turn.
    std::shared_ptr<QueuedSong> next_;
    std::atomic<uint32_t> writingSong_{0};
    std::deque<SongEnd> songEnds_;
    // Bytes ever written into the ring and ever passed by its cursor, and where the song being
    // written starts in playedBytes_ (elapsed time counts from there).
    std::atomic<uint64_t> writtenBytes_{0}, cursorBytes_{0};
    uint64_t songStartBytes_ = 0;
    std::atomic<uint32_t> underruns_{0};
    // Guards reports_ and their sending (an error may be posted from the event thread); taken
    // after the stage's other locks, before the player's queue lock.
    std::mutex reportsLock_;
    std::vector<std::unique_ptr<Event>> reports_;
};

}  // namespace music
