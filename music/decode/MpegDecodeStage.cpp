// The decode stage from its set-up to its last frame. The decoder library is wrapped by
// MpegDecoder.cpp; frame headers and the first frame's VBR tag are read by MpegHeader.cpp.
//
// Index of this file:
//   life           construction, destruction (the thread's exit and join), Clear, equaliser
//   set-up         Prepare (starts the thread), the blocking read, CanDecode, the head and the
//                  tag, AdvanceFrame, the song's figures and length, InitDecoder, ChangePosition
//   decoder thread DecoderThread, keeping only the encoded samples, seeks, the frame loop and
//                  its steps (one frame, end of input, a damaged frame, the frame's commit)
#include "music/decode/MpegDecodeStage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "music/input/Id3Tag.h"
#include "music/input/LocalFileInput.h"

namespace music {

namespace {
constexpr char kCorruptText[] = "Tessaly cannot play this file/stream. This file/stream may be corrupted.";
constexpr char kReadFailedText[] = "Cannot read MP3 data from input plugin.";
constexpr char kWriteFailedText[] = "Cannot write audio data to output buffer.";
constexpr int kFrequencyLimit = 24000;
constexpr int32_t kDefaultPriority = 5;
// The input is woken to refill once its buffer is down to this: it reads three quarters of it
// at a go, so a song of 320 kbit/s wakes it about once a second.
constexpr int32_t kRefillPercent = 25;
constexpr int32_t kMinimumOutputKiB = 64;
constexpr int32_t kMaximumOutputKiB = 16384;
// More than the head windows the thread looks at over all its attempts.
constexpr uint32_t kProbeBytes = 65536;
}  // namespace

const char* const MpegDecodeStage::kNotPlayableText = kCorruptText;

bool MpegDecodeStage::MayStartStream(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "rb"), fclose);
    if (!file) return true;
    std::vector<uint8_t> window(kProbeBytes);
    const size_t head = fread(window.data(), 1, kId3v2HeaderBytes, file.get());
    const uint64_t tag = Id3v2TagBytes(window.data(), head);
    if (fseek(file.get(), tag > LONG_MAX ? LONG_MAX : static_cast<long>(tag), SEEK_SET) != 0) return true;
    const uint32_t length = static_cast<uint32_t>(fread(window.data(), 1, window.size(), file.get()));
    // Too little to tell: the thread says what it makes of it.
    if (length < 4) return true;
    const bool wholeFile = length < window.size();
    // The thread tries again from each frame sync it finds: every sync here is tried.
    for (uint32_t at = 0; at + 1 < length; ++at) {
        if (window[at] != 0xFF || (window[at + 1] & 0xE0) != 0xE0) continue;
        StreamStart start;
        if (FindStreamStart(window.data() + at, length - at, wholeFile, kFrameWindow, start)) return true;
    }
    return false;
}

MpegDecodeStage::MpegDecodeStage(EngineContext* context) : MediaStage(context) {
    // A gain of 1 leaves a band unchanged, so the equaliser starts flat.
    std::fill(std::begin(gains_), std::end(gains_), 1.0f);
}

// The thread uses this object's members, so it must end before they are destroyed. SignalExit
// comes first: without it Join could wait for a thread asleep on one of the signals.
MpegDecodeStage::~MpegDecodeStage() {
    if (thread_.Started()) {
        SignalExit();
        thread_.Join();
        Log().LogCategory(LogDecode, "LMC: Decoder thread exited.\n");
    }
}

void MpegDecodeStage::Clear() {
    if (output_) output_->Clear();
}

// Takes exactly 32 gains. The decoder is not touched here: the flag, raised after the copy, makes
// the decoder thread fetch the gains before its next frame.
void MpegDecodeStage::SetEqualizerGains(const float* gains) {
    std::copy(gains, gains + 32, gains_);
    equalizerChanged_ = true;
}

void MpegDecodeStage::SetEqualizerEnabled(bool flag) {
    equalizerEnabled_ = flag;
    equalizerChanged_ = true;
}

void MpegDecodeStage::ApplyEqualizer() {
    // Reading and clearing in one step keeps a change that arrives later for the next frame
    // instead of losing it.
    if (!equalizerChanged_.exchange(false)) return;
    static constexpr float kFlat[32] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    decoder_.SetEqualizer(equalizerEnabled_ ? gains_ : kFlat);
}

std::vector<std::string> MpegDecodeStage::GetExtensions() { return {"MP3", "MP2", "MP1"}; }

// Both buffers are in place before the thread starts, since it works on them. The new thread first
// sleeps on the wake signal, which leaves the caller time to connect the other stages. The output
// buffer gets a provisional size here; InitDecoder resizes it once the size of a decoded frame is
// known.
Error MpegDecodeStage::Prepare(PullBuffer* inputBuffer, EventBuffer** outputBuffer) {
    SetInputBuffer(inputBuffer);
    output_ = std::make_unique<EventBuffer>(kEventBufferBytes, 0, context_);
    if (!thread_.Create(
            [this] {
                DecoderThread();
                threadEnded_ = true;
            },
            "music-decode"))
        return kError_NoDecoderThread;
    *outputBuffer = Events();
    return kError_Success;
}

void MpegDecodeStage::AddEvent(std::unique_ptr<Event> event) { Events()->AcceptEvent(std::move(event)); }

// Asks the input for n bytes and, while they are not there, wakes the input stage and sleeps until
// the next wake. Each wake leads to a new try, as it may have had another cause.
// Kerror_NoDataAvailable reaches the caller only with yieldToPause set and the stage paused;
// otherwise the loop goes on until data, an error or the exit.
Error MpegDecodeStage::BlockingRead(void** data, uint32_t n, bool yieldToPause) {
    for (;;) {
        const Error result = input_->BeginRead(data, n);
        if (result != kError_NoDataAvailable) return result;
        inputStage_->Wake();
        if (WaitForWake()) return kError_Interrupt;
        if (yieldToPause && paused_) return kError_NoDataAvailable;
    }
}

Error MpegDecodeStage::CanDecode() {
    if (!inputStage_) {
        Log().LogError("CanDecode() called, with no PMI set.\n");
        return kError_PluginNotInitialized;
    }
    const Error result = GetHeadInfo();
    // An interrupt means shutdown, not a bad stream, so it is passed on without a log line.
    if (result == kError_Interrupt) return result;
    if (result == kError_Success) {
        int32_t interval = 3;
        // The default is assigned again on failure, so nothing a failed look-up may have left in
        // the variable counts.
        if (context_->prefs->GetPrefInt32("StreamBufferInterval", &interval) != kError_Success) interval = 3;
        streamBufferInterval_ = interval;
        return kError_Success;
    }
    Log().LogError("GetHeadInfo() in CanDecode() could not find the sync marker.\n");
    return result;
}

// Three consistent frames in one window, looked at without consuming anything; between
// attempts AdvanceFrame moves the input to the next sync. A file that ends inside the window is
// searched as far as it goes, and there the whole frames it holds are enough.
Error MpegDecodeStage::GetHeadInfo() {
    for (int attempt = 0;;) {
        StreamStart start;
        bool found = false;
        if (Error result = FindStartInHeadWindow(start, found)) {
            if (result != kError_EndOfStream && result != kError_Interrupt) ReportError(kReadFailedText);
            return result;
        }
        if (found) {
            TakeStreamStart(start, true);
            return kError_Success;
        }
        if (Error result = AdvanceFrame()) return result;
        if (++attempt >= kHeadAttempts) return kError_NoSyncFound;
    }
}

void MpegDecodeStage::TakeStreamStart(StreamStart& start, bool fileStart) {
    header_ = start.header;
    frameBytes_ = start.frameBytes;
    bitRate_ = start.bitRate;
    // The file's iTunes record speaks of the stream the file starts with only.
    const std::optional<ITunesGap>& itunes = inputStage_->TaggedGap();
    trim_.TakeTag(start.tag.get(), fileStart && itunes ? &*itunes : nullptr);
    vbr_ = start.tag && !start.tag->constantBitRate ? std::move(start.tag) : nullptr;
}

Error MpegDecodeStage::FindStartInHeadWindow(StreamStart& start, bool& found) {
    void* data = nullptr;
    uint32_t length = 0;
    if (Error result = ReadHeadWindow(&data, &length)) return result;
    found = FindStreamStart(static_cast<const uint8_t*>(data), length, length < kHeadWindow, kFrameWindow, start);
    input_->EndRead(0);
    return kError_Success;
}

// The head window, or all that is left when the file ends before the window does.
Error MpegDecodeStage::ReadHeadWindow(void** data, uint32_t* length) {
    *length = kHeadWindow;
    Error result = BlockingRead(data, kHeadWindow);
    if (result != kError_EndOfStream) return result;
    const uint32_t left = input_->BytesInBuffer();
    // An MPEG frame header takes 4 bytes, so a shorter rest cannot hold one.
    if (left < 4) return result;
    *length = left;
    return BlockingRead(data, left);
}

// Drops input up to the next sync and leaves the read position there. A window without a sync is
// dropped by the amount NextSyncSkip gives, then the next one is searched, until a sync, an error
// or the end of the stream.
Error MpegDecodeStage::AdvanceFrame() {
    void* data = nullptr;
    Error result = BlockingRead(&data, kFrameWindow);
    for (;;) {
        if (result) {
            if (result != kError_EndOfStream && result != kError_Interrupt) ReportError(kReadFailedText);
            return result;
        }
        uint32_t drop = 0;
        const bool found = NextSyncSkip(static_cast<const uint8_t*>(data), kFrameWindow, drop);
        Log().LogCategory(LogDecode, "Skipped %d bytes in advance frame.\n", static_cast<int>(drop));
        input_->EndRead(drop);
        if (found) return kError_Success;
        result = BlockingRead(&data, kFrameWindow);
    }
}

// Derives the length from the frame count and the time per frame. With 1152 samples at 44100 Hz a
// frame lasts about 26.12 ms; 4170000 bytes in frames of 417 bytes make 10000 frames, or about 261
// seconds.
Error MpegDecodeStage::GetMediaFigures(Figures& figures) {
    if (!inputStage_) return kError_NullValue;
    // A negative frame size means that no header has been read yet.
    if (frameBytes_ < 0)
        if (Error result = GetHeadInfo()) return result;
    // Without seeking there is no known length: zero bytes here leads to -1 frames and 0 seconds
    // below.
    if (inputStage_->GetLength(&figures.totalBytes) == kError_SeekNotSupported) figures.totalBytes = 0;
    const int32_t rate = SamplesPerSecond(header_);
    // Both values are divisors further down.
    if (rate <= 0 || frameBytes_ <= 0) return kError_InvalidParameter;
    const double msPerFrame = SamplesPerFrame(header_) * 1000.0 / rate;
    figures.secondsPerFrame = static_cast<float>(msPerFrame * 0.001);
    if (figures.totalBytes) {
        // Frame sizes vary in a VBR stream, so the tag's own count, when present, replaces the
        // division by one frame's size.
        const bool vbrFrames = vbr_ && (vbr_->flags & VbrHeader::kFramesFlag);
        const uint64_t frames = vbrFrames ? vbr_->frames : figures.totalBytes / static_cast<uint32_t>(frameBytes_);
        figures.totalFrames = static_cast<int32_t>(std::min<uint64_t>(frames, INT32_MAX));
        figures.totalSeconds = static_cast<float>(msPerFrame * figures.totalFrames * 0.001);
    } else {
        figures.totalFrames = -1;
        figures.totalSeconds = 0;
    }
    return kError_Success;
}

Error MpegDecodeStage::ExtractMediaInfo() {
    Figures figures;
    if (Error result = GetMediaFigures(figures)) return result;
    // ChangePosition needs these totals later to turn a frame into a byte position.
    totalBytes_ = figures.totalBytes;
    totalFrames_ = figures.totalFrames;
    MpegInfo info;
    info.totalFrames = figures.totalFrames;
    info.secondsPerFrame = figures.secondsPerFrame;
    info.frameBytes = frameBytes_;
    // A VBR stream has no single bit rate, so 0 is sent in its place.
    info.bitRate = vbr_ ? 0 : bitRate_;
    info.samplesPerSecond = SamplesPerSecond(header_);
    info.layer = LayerNumber(header_);
    info.version = MpegVersion(header_);
    info.channels = Channels(header_);
    info.original = header_.original;
    info.protection = header_.protection;
    info.emphasis = header_.emphasis;
    info.mode = header_.mode;
    info.modeExtension = header_.modeExtension;
    auto media = std::make_unique<MediaInfoEvent>();
    media->totalSeconds = figures.totalSeconds;
    media->song = song_;
    // The location stands in as the title; snprintf cuts it to fit and always terminates it.
    snprintf(media->title, sizeof media->title, "%s", inputStage_->GetLocation().c_str());
    media->children.push_back(std::make_unique<MpegInfoEvent>(info));
    Post(std::move(media));
    return kError_Success;
}

// Measures a file through its own probe and file handle, leaving this stage's input and header
// alone. A file that cannot be opened or measured, or that has no frame header in its first
// window, gives 0.
float MpegDecodeStage::GetSongLength(const std::string& location) {
    LocalFileInput probe(context_);
    uint32_t length = 0;
    if (probe.SetTo(location) || probe.Open() || probe.GetLength(&length)) return 0;
    FILE* file = fopen(probe.GetLocation().c_str(), "rb");
    if (!file) return 0;
    std::vector<uint8_t> window(kHeadWindow);
    const size_t got = fread(window.data(), 1, window.size(), file);
    fclose(file);
    MpegHeader header;
    int32_t bitRate = 0, skipped = 0;
    const int32_t bytes = FindMpegHeader(window.data(), got, header, bitRate, skipped);
    if (bytes <= 0) return 0;
    // The tag sits inside the first frame, so parsing starts after the bytes skipped to reach it.
    const std::unique_ptr<VbrHeader> vbr = ParseVbrHeader(window.data() + skipped, got - skipped);
    const double msPerFrame = SamplesPerFrame(header) * 1000.0 / SamplesPerSecond(header);
    const uint32_t frames = vbr && (vbr->flags & VbrHeader::kFramesFlag) ? vbr->frames : length / bytes;
    return static_cast<float>(msPerFrame * frames * 0.001);
}

Error MpegDecodeStage::InitDecoder() {
    if (!target_ || !inputStage_ || !outputStage_ || !input_ || !output_) return kError_NullValue;
    if (frameBytes_ < 0)
        if (Error result = GetHeadInfo()) return result;
    int32_t kib = kDefaultOutputKiB;
    if (context_->prefs->GetPrefInt32("OutputBufferSize", &kib) != kError_Success) kib = kDefaultOutputKiB;
    kib = std::clamp(kib, kMinimumOutputKiB, kMaximumOutputKiB);
    const uint32_t size = static_cast<uint32_t>(kib) * 1024 / kLargestBlockBytes * kLargestBlockBytes;
    // Trimmed blocks are shorter than a frame, so a read may cross the ring's end: one block of
    // overflow keeps it contiguous, whatever format the stream changes to.
    if (Error result = output_->Resize(size, kLargestBlockBytes)) {
        ReportError("Internal buffer sizing error occurred.");
        Log().LogError("Resize output buffer failed.");
        return result;
    }
    return StartStream();
}

Error MpegDecodeStage::StartStream() {
    if (!decoder_.Init(header_, frameBytes_, 0, 0, 0, kFrequencyLimit)) {
        Log().LogError("Audio decode init failed.\n");
        return kError_DecoderInitFailed;
    }
    DecoderInfo info;
    decoder_.Info(info);
    outputInfo_.bitsPerSample = static_cast<uint32_t>(info.bitsPerSample);
    outputInfo_.channels = static_cast<uint32_t>(info.channels);
    outputInfo_.samplesPerSecond = static_cast<uint32_t>(info.samplesPerSecond);
    // One block is one frame's PCM: the true samples of the stream's layer and version.
    outputInfo_.samplesPerBlock = static_cast<uint32_t>(info.outputValues);
    outputInfo_.blockBytes = outputInfo_.bitsPerSample / 8 * outputInfo_.channels * outputInfo_.samplesPerBlock;
    blockBytes_ = outputInfo_.blockBytes;
    trim_.Start(outputInfo_.samplesPerBlock);
    AddEvent(std::make_unique<OutputInfoEvent>(outputInfo_));
    return kError_Success;
}

bool MpegDecodeStage::AnotherStreamStarts(const void* data, uint32_t length) const {
    MpegHeader header;
    if (length < 4 || !ParseMpegHeader(static_cast<const uint8_t*>(data), header) || FrameBytes(header) <= 0)
        return false;
    return !SameStream(header, header_) || Channels(header) != Channels(header_);
}

// Joined recordings change rate or channels inside one file: where three frames of the new kind
// follow each other, the decoder starts again in their format (with their own tag, if any) and
// the output stage hears of the new format at this point of the blocks.
Error MpegDecodeStage::ChangeStream() {
    StreamStart start;
    bool found = false;
    if (Error result = FindStartInHeadWindow(start, found)) return result;
    if (!found || start.firstFrame != 0) return kError_NoSyncFound;
    Log().LogCategory(LogDecode, "Stream changes to %d Hz, %d channels.\n", SamplesPerSecond(start.header),
                      Channels(start.header));
    TakeStreamStart(start, false);
    return StartStream();
}

// Records the target frame and moves the input; the decoder thread picks the frame up in TakeSeek
// before it decodes again.
Error MpegDecodeStage::ChangePosition(int32_t frame) {
    // Negative frames become 0, because -1 in seekFrame_ means that no seek is pending.
    seekFrame_ = std::max(frame, 0);
    uint32_t position;
    // With a table of contents the position comes from the tag, as frame sizes vary. Otherwise it
    // is the frame number times the fixed size: frame 100 at 417 bytes gives 41700.
    if (vbr_ && (vbr_->flags & VbrHeader::kTocFlag) && totalFrames_ > 0)
        position = VbrSeekPosition(*vbr_, static_cast<uint32_t>(std::max(frame, 0)),
                                   static_cast<uint32_t>(totalFrames_), totalBytes_);
    else
        position = static_cast<uint32_t>(std::max(frame, 0)) * static_cast<uint32_t>(std::max(frameBytes_, 0));
    int32_t reached = 0;
    inputStage_->Seek(&reached, static_cast<int32_t>(position), SEEK_SET);
    return kError_Success;
}

// Runs once per stage: wait for the first wake, check the stream, publish its figures, set up the
// decoder, then decode until the end or the exit. Each step relies on the one before it. An
// interrupt ends the thread silently; other failures are logged and reported, which also posts the
// stop event.
void MpegDecodeStage::DecoderThread() {
    wake_.Wait();
    // Closing the signal ends the wait too, so a wake may mean exit.
    if (exit_) return;
    inputStage_->Wake();
    Error result = CanDecode();
    if (result == kError_Interrupt) return;
    if (result) {
        Log().LogError("CanDecode returned false.\n");
        ReportError(kCorruptText);
        return;
    }
    result = ExtractMediaInfo();
    if (result == kError_Interrupt) return;
    if (result) {
        Log().LogError("ExtractMediaInfo failed: %d\n", result);
        ReportError(kCorruptText);
        return;
    }
    result = InitDecoder();
    if (result == kError_Interrupt) return;
    if (result) {
        Log().LogError("Initializing the decoder failed: %d\n", result);
        ReportError("Initializing the decoder failed.");
        return;
    }
    int32_t priority = kDefaultPriority;
    if (context_->prefs->GetPrefInt32("DecoderThreadPriority", &priority) != kError_Success)
        priority = kDefaultPriority;
    // Must run on this thread, since the call changes the priority of its caller.
    Thread::SetCurrentPriority(priority);
    if (exit_) return;
    nextFrameIndex_ = 0;
    DecodeFrames();
}

void MpegDecodeStage::TakeSeek() {
    // Taking the value and resetting it to -1 in one step uses each request once. When several
    // seeks arrive before this point, the last one wins.
    const int32_t sought = seekFrame_.exchange(-1);
    if (sought < 0) return;
    nextFrameIndex_ = sought;
    // The trimmer is told of the jump too, so that its place in the stream agrees with the new
    // frame number.
    trim_.SeekTo(sought, outputInfo_.samplesPerBlock);
}

// Each pass handles one frame: wait out a pause, take a pending seek, announce the frame's index,
// decode, commit. The index event goes in before the frame's samples.
void MpegDecodeStage::DecodeFrames() {
    for (;;) {
        // Nothing is added while paused: a seek clears the buffers in the meantime.
        while (paused_ && !exit_) resume_.Wait();
        if (exit_) return;
        TakeSeek();
        AddEvent(std::make_unique<ValueEvent>(kEvent_FrameIndex, nextFrameIndex_));
        if (exit_) return;
        Frame frame;
        const FrameStep step = DecodeOneFrame(frame);
        // Starting over lets TakeSeek set the new index before anything more is decoded.
        if (step == FrameStep::Rewound) continue;
        if (step == FrameStep::End || exit_ || !CommitFrame(frame)) return;
    }
}

MpegDecodeStage::FrameStep MpegDecodeStage::DecodeOneFrame(Frame& frame) {
    for (;;) {
        if (paused_) {
            resume_.Wait();
            if (exit_) return FrameStep::End;
            continue;
        }
        Error result = Events()->BeginWrite(&frame.out, blockBytes_);
        if (result == kError_Interrupt) return FrameStep::End;
        if (result == kError_BufferTooSmall) {
            if (WaitForWake()) return FrameStep::End;
            continue;
        }
        if (result) {
            ReportError(kWriteFailedText);
            Log().LogError("LMC: Cannot write to eventbuffer: %s (%d)\n", ErrorString(result), result);
            return FrameStep::End;
        }
        const uint32_t left = input_->BytesInBuffer();
        frame.request = input_->IsEndOfStream() && left > 0 && left < kFrameWindow ? left : kFrameWindow;
        // A seek pauses and clears every stage: an output block held here would stall it.
        result = BlockingRead(&frame.in, frame.request, true);
        if (result) Events()->EndWrite(0);
        if (result == kError_Interrupt) return FrameStep::End;
        if (result == kError_NoDataAvailable) continue;
        if (result == kError_EndOfStream) return EndOfInput();
        if (result) {
            ReportError(kReadFailedText);
            Log().LogError("LMC: Cannot read from pullbuffer: %s\n", ErrorString(result));
            return FrameStep::End;
        }
        if (AnotherStreamStarts(frame.in, frame.request)) {
            input_->EndRead(0);
            Events()->EndWrite(0);
            const Error changed = ChangeStream();
            if (changed == kError_Interrupt) return FrameStep::End;
            if (changed != kError_Success && !SkipDamagedFrame()) return FrameStep::End;
            continue;
        }
        ApplyEqualizer();
        frame.used = decoder_.Decode(static_cast<const uint8_t*>(frame.in), frame.request,
                                     static_cast<uint8_t*>(frame.out), blockBytes_, frame.written);
        if (frame.used) return FrameStep::Decoded;
        input_->EndRead(0);
        Events()->EndWrite(0);
        if (!SkipDamagedFrame()) return FrameStep::End;
    }
}

// Queues the end event behind the last samples, then keeps the thread alive so that a later seek
// can play on. The wait ends when the input has data again or is no longer at its end, and the
// caller then starts a new pass.
MpegDecodeStage::FrameStep MpegDecodeStage::EndOfInput() {
    AddEvent(std::make_unique<Event>(kEvent_EndOfStream));
    // Still at the end while the input is drained; a seek refills it.
    while (!exit_ && input_->IsEndOfStream() && input_->BytesInBuffer() == 0) WaitForWake();
    return exit_ ? FrameStep::End : FrameStep::Rewound;
}

// Moves on to the next sync after a failed decode. True means that decoding can continue there;
// false ends the thread, after an end event if the stream ran out or an error report if the read
// failed.
bool MpegDecodeStage::SkipDamagedFrame() {
    const Error result = AdvanceFrame();
    if (result == kError_Interrupt) return false;
    if (result == kError_EndOfStream) {
        AddEvent(std::make_unique<Event>(kEvent_EndOfStream));
        return false;
    }
    if (result) {
        Log().LogError("LMC: Cannot advance to next frame: %d\n", result);
        ReportError("Cannot advance to next frame. Possible media corruption?");
        return false;
    }
    // Sets the decoder up afresh with the stream's known header, so decoding at the new sync does
    // not build on the damaged frame.
    decoder_.Init(header_, frameBytes_, 0, 0, 0, kFrequencyLimit);
    return true;
}

bool MpegDecodeStage::CommitFrame(Frame& frame) {
    input_->EndRead(std::min(frame.used, frame.request));
    // The input refills in bursts, not a piece per frame; at its end it has nothing to add.
    if (!input_->IsEndOfStream() && input_->GetBufferPercentage() < kRefillPercent) inputStage_->Wake();
    const uint32_t kept = trim_.Keep(static_cast<uint8_t*>(frame.out), frame.written, blockBytes_,
                                     outputInfo_.channels * outputInfo_.bitsPerSample / 8);
    const Error ended = Events()->EndWrite(kept);
    if (ended == kError_Interrupt) return false;
    if (ended) {
        Log().LogError("lmc: EndWrite returned %d\n", ended);
        ReportError(kWriteFailedText);
        return false;
    }
    ++nextFrameIndex_;
    return !exit_;
}

}  // namespace music
