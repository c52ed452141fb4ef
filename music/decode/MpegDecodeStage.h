// Middle stage of a song's pipeline. On its own thread it checks that the input holds MPEG
// audio (three consistent frames), reports the song's figures, sets up the decoder and then
// turns frame after frame from the input PullBuffer into blocks of PCM in its EventBuffer: a
// frame-index event before every block and an end-of-stream event after the last. The blocks
// hold the song's own samples (SongTrim), so songs of one format can follow each other without
// a gap. A damaged frame is passed over by searching the next frame sync (NextSyncSkip). The input is outside data: every
// length taken from it is checked against the window it was read from.
//
// Threads: the decoder thread owns the stream's figures (header_, frameBytes_, vbr_, trim_,
// nextFrameIndex_, blockBytes_, outputInfo_) once Prepare has started it;
// the event thread sets seekFrame_ and the equalizer (atomics, taken over before the next frame)
// and calls ChangePosition only while the stage is paused. The EventBuffer is this stage's to
// write and the output stage's to read; its own locks guard it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/buffers/EventBuffer.h"
#include "music/core/MediaStage.h"
#include "music/core/Thread.h"
#include "music/decode/MpegDecoder.h"
#include "music/decode/MpegHeader.h"
#include "music/decode/SongTrim.h"

namespace music {

class LocalFileInput;

// Its methods stay virtual in the slot order the engine's classes share; nothing derives from it.
class MpegDecodeStage final : public MediaStage {
public:
    static constexpr uint32_t kEventBufferBytes = 64512;
    static constexpr uint32_t kHeadWindow = 4323;
    static constexpr uint32_t kFrameWindow = 1441;
    static constexpr int kHeadAttempts = 32;
    // The block buffer's size without an "OutputBufferSize" preference.
    static constexpr int32_t kDefaultOutputKiB = 512;
    // The largest block of any stream: 1152 stereo 16-bit samples.
    static constexpr uint32_t kLargestBlockBytes = 1152 * 2 * 2;

    explicit MpegDecodeStage(EngineContext* context);
    ~MpegDecodeStage() override;

    void Clear() override;
    virtual Error Prepare(PullBuffer* inputBuffer, EventBuffer** outputBuffer);
    virtual Error ChangePosition(int32_t frame);
    virtual Error InitDecoder();
    virtual void SetInputStage(LocalFileInput* stage) { inputStage_ = stage; }
    virtual void SetOutputStage(MediaStage* stage) { outputStage_ = stage; }
    virtual void SetEqualizerEnabled(bool flag);
    virtual void SetEqualizerGains(const float* gains);
    virtual std::vector<std::string> GetExtensions();
    virtual float GetSongLength(const std::string& location);
    virtual Error CanDecode();
    virtual Error ExtractMediaInfo();

    // What the stage says of a file that holds no MPEG audio it can play.
    static const char* const kNotPlayableText;
    // False when the file at `path` holds no stream start where this stage's thread looks for
    // one (the same search, over more than the bytes it looks at after the ID3v2 tag), so a
    // look-ahead can pass over it before its turn; true when it may hold one, or cannot be read.
    static bool MayStartStream(const std::string& path);

    // True once the decoder thread has ended: at an error, or when the stage is deleted.
    bool ThreadEnded() const { return threadEnded_; }

    // What the thread works with; for tests.
    const MpegHeader& Header() const { return header_; }
    int32_t FrameBytesOfStream() const { return frameBytes_; }
    const VbrHeader* Vbr() const { return vbr_.get(); }
    const OutputInfo& Output() const { return outputInfo_; }

private:
    struct Figures {
        uint32_t totalBytes = 0;
        int32_t totalFrames = -1;
        float totalSeconds = 0;
        float secondsPerFrame = 0;
    };

    // One frame's way from the input into the event buffer.
    struct Frame {
        void* in = nullptr;
        void* out = nullptr;
        uint32_t request = 0, used = 0, written = 0;
    };
    // What decoding one frame led to: a block to commit, the input rewound by a seek after its
    // end (start the frame again), or the end of the thread.
    enum class FrameStep { Decoded, Rewound, End };

    void DecoderThread();
    // The frame loop; returns when the thread is to end.
    void DecodeFrames();
    void TakeSeek();
    FrameStep DecodeOneFrame(Frame& frame);
    // The end-of-stream event, then a wait for a seek to refill the input.
    FrameStep EndOfInput();
    // Passes over a frame the decoder refused; false when the thread is to end.
    bool SkipDamagedFrame();
    // Commits the decoded block and the input it used; false when the thread is to end.
    bool CommitFrame(Frame& frame);
    Error GetHeadInfo();
    // Keeps the stream's header, frame size and rate, and its first-frame tag: its VBR figures
    // and its encoder delay and padding; for the stream the file starts with, iTunes' record in
    // the ID3v2 tag when there is none.
    void TakeStreamStart(StreamStart& start, bool fileStart);
    // Looks for a stream start in the head window without consuming it; found says whether one was.
    Error FindStartInHeadWindow(StreamStart& start, bool& found);
    Error ReadHeadWindow(void** data, uint32_t* length);
    // Sets the decoder up for the stream header_ names and posts its format in-band.
    Error StartStream();
    // True when the frame at data is of another rate, version, layer or channel count.
    bool AnotherStreamStarts(const void* data, uint32_t length) const;
    // Takes the stream that starts at the input's read position; kError_NoSyncFound when none
    // does (a damaged frame).
    Error ChangeStream();
    Error AdvanceFrame();
    // BeginRead on the input, waking the input and waiting while it has no data. With
    // yieldToPause a pause ends the wait with 24, so the caller can let go of its output block.
    Error BlockingRead(void** data, uint32_t n, bool yieldToPause = false);
    Error GetMediaFigures(Figures& figures);
    void AddEvent(std::unique_ptr<Event> event);
    EventBuffer* Events() const { return static_cast<EventBuffer*>(output_.get()); }

    LocalFileInput* inputStage_ = nullptr;
    MediaStage* outputStage_ = nullptr;
    uint32_t blockBytes_ = 0;
    int32_t frameBytes_ = -1;
    int32_t streamBufferInterval_ = 3;
    uint32_t totalBytes_ = 0;
    MpegHeader header_;
    int32_t bitRate_ = 0;
    int32_t totalFrames_ = -1;
    Thread thread_;
    std::atomic<bool> threadEnded_{false};
    int32_t nextFrameIndex_ = 0;
    // The frame a seek asked for, taken by the decoder thread when it goes on; -1 when none.
    std::atomic<int32_t> seekFrame_{-1};
    MpegDecoder decoder_;
    std::unique_ptr<VbrHeader> vbr_;
    // The song's own samples within the stream; only the decoder thread touches it.
    SongTrim trim_;
    OutputInfo outputInfo_;
    float gains_[32];
    std::atomic<bool> equalizerEnabled_{false};
    // Set from the event thread, taken over by the decoder thread before its next frame.
    std::atomic<bool> equalizerChanged_{false};
    // The synthesis takes the equalizer when it changed.
    void ApplyEqualizer();
};

}  // namespace music
