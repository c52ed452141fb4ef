#include "music/output/SoundCardOutput.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "music/decode/MpegDecodeStage.h"
#include "music/input/LocalFileInput.h"

namespace music {

namespace {
constexpr auto kFullWait = std::chrono::milliseconds(50);
constexpr auto kPlayOutPoll = std::chrono::milliseconds(5);
constexpr int32_t kDefaultPriority = 5;
// After the last sample passed the play cursor the buffer plays this much of the silence behind
// it, so the device's own pipeline has handed the last sample on too.
constexpr uint32_t kTailBlocks = 2;
const platform::PcmFormat kPrimaryFormat{2, 44100, 16};
}  // namespace

SoundCardOutput::SoundCardOutput(EngineContext* context) : MediaStage(context), device_(context->soundDevice) {
    int32_t delay = 0;
    if (context_->prefs->GetPrefInt32("PreBuffer", &delay) == kError_Success) preBufferMs_ = delay;
    noDevice_ = device_ == nullptr;
    thread_.Create([this] { OutputThread(); });
    if (props_ && props_->GetProperty("MainWindow", nullptr) == kError_Success && device_)
        mixer_ = std::make_unique<Mixer>(*device_);
}

SoundCardOutput::~SoundCardOutput() {
    SignalExit();
    positionLock_.Close();
    writeLock_.Close();
    thread_.Join();
    if (secondary_) secondary_->stop();
    secondary_.reset();
    if (decodeStage_) decodeStage_->Pause();
    if (inputStage_) inputStage_->Pause();
    decodeStage_.reset();
    inputStage_.reset();
}

void SoundCardOutput::SetDecodeStage(std::unique_ptr<MpegDecodeStage> stage) {
    std::lock_guard lock(mutex_);
    decodeStage_ = std::move(stage);
}

void SoundCardOutput::SetInputStage(std::unique_ptr<LocalFileInput> stage) {
    std::lock_guard lock(mutex_);
    inputStage_ = std::move(stage);
}

Error SoundCardOutput::SetTo(const std::string& location) {
    std::lock_guard lock(mutex_);
    if (!inputStage_ || !decodeStage_) return kError_NullValue;
    if (Error result = inputStage_->SetTo(location)) return result;
    PullBuffer* fileBytes = nullptr;
    if (Error result = inputStage_->Prepare(&fileBytes)) return result;
    songInput_ = fileBytes;
    EventBuffer* blocks = nullptr;
    if (Error result = decodeStage_->Prepare(fileBytes, &blocks)) return result;
    SetInputBuffer(blocks);
    return kError_Success;
}

void SoundCardOutput::Pause() {
    {
        std::lock_guard lock(mutex_);
        writeLock_.Wait();
        if (secondary_) secondary_->stop();
        writeLock_.Post();
        playing_ = false;
        resetDone_ = false;
    }
    MediaStage::Pause();
    if (inputStage_) inputStage_->PauseSource(true);
    Reset(true);
}

void SoundCardOutput::Resume() {
    playing_ = true;
    writeLock_.Wait();
    if (secondary_ && !resetDone_) secondary_->play();
    writeLock_.Post();
    if (inputStage_) inputStage_->PauseSource(false);
    MediaStage::Resume();
}

void SoundCardOutput::Clear() {
    if (initialised_) {
        positionLock_.Wait();
        ResetBuffer();
        positionLock_.Post();
    }
    draining_ = false;
    MediaStage::Clear();
}

bool SoundCardOutput::Poll() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return exit_ || paused_;
}

void SoundCardOutput::PreBufferWait() {
    if (preBufferMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(preBufferMs_));
}

Error SoundCardOutput::Init(const OutputInfo& info) {
    if (noDevice_) return 1;
    if (info.bitsPerSample != 16 || info.channels < 1 || info.channels > 2 || info.samplesPerSecond == 0 ||
        info.blockBytes == 0 || info.blockBytes != info.samplesPerBlock * info.channels * 2)
        return 1;
    samplesPerBlock_ = info.samplesPerBlock;
    samplesPerSecond_ = info.samplesPerSecond;
    blockBytes_ = info.blockBytes;
    bytesPerSampleFrame_ = info.bitsPerSample / 8 * info.channels;
    state_ = 0;
    if (!primaryFormatSet_.exchange(true)) {
        std::string error;
        if (!device_->open(kPrimaryFormat, error)) {
            Log().LogCategory(LogOutput, "error Creating DirectSound Primary Buffer...\n");
            return 1;
        }
    }
    lowMark_ = kLowBlocks * blockBytes_;
    startMark_ = kStartBlocks * blockBytes_;
    silenceFill_ = kSilenceBlocks * blockBytes_;
    highMark_ = kHighBlocks * blockBytes_;
    bufferBytes_ = kBufferBlocks * blockBytes_;
    waveFormat_ = {info.channels, info.samplesPerSecond, info.bitsPerSample};
    std::unique_ptr<platform::SoundBuffer> buffer = device_->createBuffer(waveFormat_, bufferBytes_);
    if (!buffer) {
        Log().LogCategory(LogOutput, "error Creating DirectSound Secondary Buffer...\n");
        return 1;
    }
    writeLock_.Wait();
    secondary_ = std::move(buffer);
    writeLock_.Post();
    const bool first = !initialised_.exchange(true);
    ResetBuffer();
    if (first) positionLock_.Post();
    return kError_Success;
}

void SoundCardOutput::ResetBuffer() {
    writeLock_.Wait();
    if (secondary_) {
        writeOffset_ = 0;
        lastPlayCursor_ = 0;
        state_ = 0;
        secondary_->setCurrentPosition(0);
        void *first = nullptr, *second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        if (secondary_->lock(0, bufferBytes_, &first, &firstBytes, &second, &secondBytes) == platform::SoundStatus::Ok) {
            memset(first, 0, firstBytes);
            if (second) memset(second, 0, secondBytes);
            secondary_->unlock(first, firstBytes, second, secondBytes);
        }
        resetDone_ = true;
    }
    writeLock_.Post();
}

Error SoundCardOutput::Reset(bool stopFirst) {
    if (!stopFirst || !initialised_) return kError_Success;
    positionLock_.Wait();
    writeLock_.Wait();
    if (secondary_) secondary_->stop();
    writeLock_.Post();
    ResetBuffer();
    positionLock_.Post();
    return kError_Success;
}

uint32_t SoundCardOutput::FollowPlayCursor() {
    const uint32_t cursor = secondary_->currentPosition();
    const uint32_t queued = writeOffset_ >= cursor ? writeOffset_ - cursor : writeOffset_ + bufferBytes_ - cursor;
    const uint32_t passed = cursor >= lastPlayCursor_ ? cursor - lastPlayCursor_ : cursor + bufferBytes_ - lastPlayCursor_;
    lastPlayCursor_ = cursor;
    playedBytes_ += passed;
    return queued;
}

void SoundCardOutput::StartIfFilled() {
    if (playing_ && resetDone_) secondary_->play();
    resetDone_ = false;
}

int32_t SoundCardOutput::GetStatus() {
    if (!initialised_ || !secondary_) return -1;
    positionLock_.Wait();
    if (exit_) {
        positionLock_.Post();
        return -1;
    }
    const uint32_t queued = FollowPlayCursor();
    int32_t state = state_;
    switch (state) {
        case 0:
            if (queued > startMark_) {
                state = queued < bufferBytes_ ? 1 : 2;
                StartIfFilled();
            }
            break;
        case 1:
        case 2:
            if (queued < lowMark_) {
                WriteSilence();
                state = 3;
                ++underruns_;
            } else {
                state = queued < highMark_ ? 1 : 2;
            }
            break;
        default:
            if (queued < silenceFill_) {
                secondary_->stop();
                ResetBuffer();
                state = 0;
            }
            break;
    }
    state_ = state;
    positionLock_.Post();
    return state;
}

bool SoundCardOutput::CopyIntoBuffer(const uint8_t* data, uint32_t bytes) {
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (secondary_->lock(writeOffset_, bytes, &first, &firstBytes, &second, &secondBytes) != platform::SoundStatus::Ok &&
        (secondary_->restore() != platform::SoundStatus::Ok ||
         secondary_->lock(writeOffset_, bytes, &first, &firstBytes, &second, &secondBytes) != platform::SoundStatus::Ok))
        return false;
    if (data) memcpy(first, data, firstBytes);
    else memset(first, 0, firstBytes);
    writeOffset_ += firstBytes;
    if (writeOffset_ >= bufferBytes_) writeOffset_ = 0;
    if (second && secondBytes) {
        if (data) memcpy(second, data + firstBytes, secondBytes);
        else memset(second, 0, secondBytes);
        writeOffset_ = secondBytes;
    }
    secondary_->unlock(first, firstBytes, second, secondBytes);
    return true;
}

void SoundCardOutput::WriteSilence() {
    writeLock_.Wait();
    CopyIntoBuffer(nullptr, silenceFill_);
    writeLock_.Post();
}

Error SoundCardOutput::WriteToBuffer(uint32_t bytes) {
    void* block = nullptr;
    if (Error result = Events()->BeginRead(&block, bytes)) return result;
    writeLock_.Wait();
    const bool written = CopyIntoBuffer(static_cast<const uint8_t*>(block), bytes);
    writeLock_.Post();
    if (!written) {
        Log().LogCategory(LogOutput, "Exiting DSWriteToSecBuffer with DSound error\n");
        // The block stays in the event buffer and is tried again.
        Events()->EndRead(0);
        return kError_Success;
    }
    return Events()->EndRead(bytes);
}

Error SoundCardOutput::WriteBlock(uint32_t bytes) {
    if (exit_) return kError_Interrupt;
    int32_t state = GetStatus();
    while (state == 2 || state == 3 || state == -1) {
        std::this_thread::sleep_for(kFullWait);
        if (exit_) return kError_Interrupt;
        state = GetStatus();
    }
    return WriteToBuffer(bytes);
}

void SoundCardOutput::ReportElapsedTime(int32_t frame) {
    if (samplesPerSecond_ == 0) return;
    positionLock_.Wait();
    if (frame != lastFrameIndex_ + 1)
        playedBytes_ = static_cast<uint64_t>(bytesPerSampleFrame_) * samplesPerBlock_ * static_cast<uint32_t>(frame);
    lastFrameIndex_ = frame;
    const uint64_t seconds = playedBytes_ / (static_cast<uint64_t>(bytesPerSampleFrame_) * samplesPerSecond_);
    positionLock_.Post();
    auto report = std::make_unique<TimeInfoEvent>();
    report->hours = static_cast<int32_t>(seconds / 3600);
    report->minutes = static_cast<int32_t>(seconds % 3600 / 60);
    report->seconds = static_cast<int32_t>(seconds % 60);
    report->totalSeconds = static_cast<float>(seconds);
    Post(std::move(report));
}

void SoundCardOutput::ReportBufferStatus() {
    const int64_t now = static_cast<int64_t>(time(nullptr));
    if (now == lastStatusSecond_) return;
    lastStatusSecond_ = now;
    Post(std::make_unique<BufferStatusEvent>(false, songInput_ ? songInput_->GetBufferPercentage() : 0,
                                             Events()->GetBufferPercentage()));
}

Error SoundCardOutput::ChangePosition(int32_t frame) {
    const bool wasPaused = paused_;
    if (inputStage_->IsStreaming()) return kError_SeekNotSupported;
    std::lock_guard lock(mutex_);
    Pause();
    decodeStage_->Pause();
    inputStage_->Pause();
    Clear();
    decodeStage_->Clear();
    inputStage_->Clear();
    decodeStage_->ChangePosition(frame);
    inputStage_->Resume();
    decodeStage_->Resume();
    if (!wasPaused) Resume();
    return kError_Success;
}

int32_t SoundCardOutput::GetVolume() { return mixer_ ? mixer_->GetVolume() : 0; }

Error SoundCardOutput::SetVolume(int32_t percent) {
    return mixer_ ? mixer_->SetVolume(percent) : kError_UnknownError;
}

bool SoundCardOutput::HandleEvent(std::unique_ptr<Event> event) {
    if (!event) return true;
    switch (event->Type()) {
        case kEvent_OutputInfo:
            if (Init(static_cast<OutputInfoEvent&>(*event).info)) {
                ReportError("Cannot initialize the sound output.");
                return false;
            }
            break;
        case kEvent_OutputReset:
            Reset(true);
            break;
        case kEvent_FrameIndex:
            ReportElapsedTime(static_cast<ValueEvent&>(*event).value);
            break;
        case kEvent_EndOfStream:
            // The blocks still in the event buffer are read before the song ends.
            draining_ = true;
            break;
        default:
            break;
    }
    return true;
}

bool SoundCardOutput::PlayOut() {
    uint64_t target = 0, tail = 0;
    bool measured = false, silenced = false;
    for (;;) {
        if (exit_) return false;
        if (paused_) {
            // A pause discards what is queued; the song is over once playing resumes.
            resume_.Wait();
            if (exit_) return false;
            return true;
        }
        positionLock_.Wait();
        if (exit_) {
            positionLock_.Post();
            return false;
        }
        const uint32_t queued = FollowPlayCursor();
        if (!measured) {
            target = playedBytes_ + queued;
            tail = target;
            measured = true;
        }
        if (queued > 0 && state_ == 0) {
            StartIfFilled();
            state_ = 1;
        }
        if (!silenced && queued + silenceFill_ <= bufferBytes_) {
            WriteSilence();
            silenced = true;
            tail = target + kTailBlocks * blockBytes_;
        }
        // Without room for the silence (the cursor overran the queue) the end is the target.
        const bool done = playedBytes_ >= (silenced ? tail : target);
        positionLock_.Post();
        if (done) break;
        std::this_thread::sleep_for(kPlayOutPoll);
    }
    Reset(true);
    return true;
}

void SoundCardOutput::OutputThread() {
    resume_.Wait();
    if (exit_) return;
    PreBufferWait();
    int32_t priority = kDefaultPriority;
    if (context_->prefs->GetPrefInt32("DecoderThreadPriority", &priority) != kError_Success) priority = kDefaultPriority;
    Thread::SetCurrentPriority(priority);
    bool ending = false;
    while (!exit_ && !ending) {
        if (paused_) {
            resume_.Wait();
            continue;
        }
        if (!initialised_) {
            std::unique_ptr<Event> event = Events()->GetEvent();
            if (!event) {
                if (decodeStage_) decodeStage_->Wake();
                Poll();
                continue;
            }
            if (event->Type() == kEvent_OutputInfo && !HandleEvent(std::move(event))) break;
            continue;
        }
        Error result;
        for (;;) {
            void* block = nullptr;
            result = Events()->BeginRead(&block, blockBytes_);
            if (result == kError_Success) Events()->EndRead(0);
            if (result == kError_Success || result == kError_Interrupt || result == kError_EndOfStream) break;
            if (result == kError_NoDataAvailable) {
                if (draining_) break;
                if (decodeStage_) decodeStage_->Wake();
                // A stalled decoder lets the buffer run dry: silence, then a reset.
                GetStatus();
                if (Poll()) break;
                continue;
            }
            if (result == kError_EventPending) {
                if (!HandleEvent(Events()->GetEvent())) {
                    ending = true;
                    break;
                }
                if (paused_ || exit_) break;
                continue;
            }
            ReportError("Internal error occured.");
            Log().LogCategory(LogOutput, "Cannot read from buffer in PMO worker tread: %d\n", result);
            ending = true;
            break;
        }
        if (ending || exit_) break;
        if (paused_) continue;
        if (result == kError_NoDataAvailable && draining_) {
            // A trimmed song ends with less than a block.
            const uint32_t rest = Events()->BytesInBuffer();
            if (rest > 0 && WriteBlock(rest) == kError_Interrupt) break;
            if (PlayOut()) Post(std::make_unique<SongEvent>(kEvent_SongEnded, song_));
            break;
        }
        if (result != kError_Success) continue;
        if (WriteBlock(blockBytes_) == kError_Interrupt) break;
        if (decodeStage_) decodeStage_->Wake();
        ReportBufferStatus();
    }
    Log().LogCategory(LogOutput, "PMO: Soundcard thread exiting\n");
}

}  // namespace music
