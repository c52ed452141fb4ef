// The output stage from assembling a song's pipeline to its thread's end.
//
// Index of this file:
//   pipeline        construction (the thread), destruction, equaliser, QueueNext, the stages, SetTo
//   control         Pause, Resume, Clear (the event thread's calls)
//   the ring        Init (device and looping buffer), reset, the play cursor and the songs it
//                   has passed, the buffer state, writing blocks and silence
//   reports         elapsed time, buffer status, ChangePosition, volume
//   output thread   in-band events, playing out the end of a song, joining the next song,
//                   waiting for blocks, the thread's turns and its loop
#include "music/output/SoundCardOutput.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include "music/decode/MpegDecodeStage.h"
#include "music/input/LocalFileInput.h"

namespace music {

namespace {
// Without a ring to measure, the writer looks again this often.
constexpr auto kFullWait = std::chrono::milliseconds(50);
// The cursor moves in the device's periods (up to about 372 ms), so a wait computed from it may
// end just before the period that makes room: a refill wait is at least this long, about half a
// period, so the writer looks once or twice per period rather than four times. When the cursor
// has just crossed the refill mark the ring still holds over 430 ms, more than a period.
constexpr auto kShortestRefillWait = std::chrono::milliseconds(180);
// Playing out sleeps for half of what is left to play, down to this, until the device's period
// that holds the end has been taken.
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
    thread_.Create([this] { OutputThread(); }, "music-output");
    if (props_ && props_->GetProperty("MainWindow", nullptr) == kError_Success && device_)
        mixer_ = std::make_unique<Mixer>(*device_);
}

SoundCardOutput::~SoundCardOutput() {
    SignalExit();
    thread_.Join();
    if (secondary_) secondary_->stop();
    secondary_.reset();
    next_.reset();
    if (decodeStage_) decodeStage_->Pause();
    if (inputStage_) inputStage_->Pause();
    decodeStage_.reset();
    inputStage_.reset();
}

void SoundCardOutput::SetEqualizer(const EqualizerEvent& equalizer) {
    std::lock_guard lock(mutex_);
    for (MpegDecodeStage* stage : {decodeStage_.get(), next_ ? next_->decode.get() : nullptr}) {
        if (!stage) continue;
        if (equalizer.gainsGiven)
            stage->SetEqualizerGains(equalizer.gains);
        else
            stage->SetEqualizerEnabled(equalizer.enable);
    }
}

Error SoundCardOutput::QueueNext(std::unique_ptr<LocalFileInput> input, std::unique_ptr<MpegDecodeStage> decode,
                                 const std::string& location, uint32_t song) {
    auto next = std::make_shared<QueuedSong>();
    if (Error result = input->SetTo(location)) return result;
    PullBuffer* fileBytes = nullptr;
    if (Error result = input->Prepare(&fileBytes)) return result;
    if (Error result = decode->Prepare(fileBytes, &next->events)) return result;
    // It reads and decodes ahead until its buffers are full.
    decode->Wake();
    next->input = std::move(input);
    next->decode = std::move(decode);
    next->song = song;
    std::lock_guard lock(mutex_);
    next_ = std::move(next);
    // The output may be waiting for it to join it on.
    Wake();
    return kError_Success;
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
        {
            std::lock_guard write(writeLock_);
            if (secondary_) secondary_->stop();
        }
        playing_ = false;
        resetDone_ = false;
    }
    MediaStage::Pause();
    {
        std::lock_guard lock(mutex_);
        if (inputStage_) inputStage_->PauseSource(true);
    }
    Reset(true);
}

void SoundCardOutput::Resume() {
    playing_ = true;
    {
        std::lock_guard write(writeLock_);
        if (secondary_ && !resetDone_) secondary_->play();
    }
    {
        std::lock_guard lock(mutex_);
        if (inputStage_) inputStage_->PauseSource(false);
    }
    MediaStage::Resume();
}

void SoundCardOutput::Clear() {
    if (initialised_) {
        std::lock_guard position(positionLock_);
        ResetBuffer();
        DiscardQueued();
    }
    draining_ = false;
    MediaStage::Clear();
}

bool SoundCardOutput::Poll() {
    SendReports();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return exit_ || paused_;
}

void SoundCardOutput::PreBufferWait() {
    if (preBufferMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(preBufferMs_));
}

Error SoundCardOutput::Init(const OutputInfo& info) {
    if (noDevice_) return kInitFailed;
    if (info.bitsPerSample != 16 || info.channels < 1 || info.channels > 2 || info.samplesPerSecond == 0 ||
        info.blockBytes == 0 || info.blockBytes != info.samplesPerBlock * info.channels * 2)
        return kInitFailed;
    samplesPerBlock_ = info.samplesPerBlock;
    samplesPerSecond_ = info.samplesPerSecond;
    blockBytes_ = info.blockBytes;
    bytesPerSampleFrame_ = info.bitsPerSample / 8 * info.channels;
    state_ = kBufferFilling;
    // Opening an open device does nothing; a device that failed is tried again when due.
    std::string error;
    if (!device_->open(kPrimaryFormat, error)) {
        Log().LogCategory(LogOutput, "error Creating DirectSound Primary Buffer...\n");
        return kInitFailed;
    }
    // The ring and its marks change together, under the position lock, as a Clear may come.
    std::lock_guard position(positionLock_);
    waveFormat_ = {info.channels, info.samplesPerSecond, info.bitsPerSample};
    periodBytes_ = device_->periodBytes(waveFormat_);
    SetMarks(periodBytes_);
    std::unique_ptr<platform::SoundBuffer> buffer = device_->createBuffer(waveFormat_, bufferBytes_);
    if (!buffer) {
        Log().LogCategory(LogOutput, "error Creating DirectSound Secondary Buffer...\n");
        return kInitFailed;
    }
    {
        std::lock_guard write(writeLock_);
        secondary_ = std::move(buffer);
    }
    ResetBuffer();
    initialised_ = true;
    return kError_Success;
}

void SoundCardOutput::SetMarks(uint32_t periodBytes) {
    // The device takes a period at once, the first one the moment the ring starts: playback
    // starts, and the writer wakes, with more than a period queued; the silence behind a song
    // outlasts a period; the ring holds three periods and a margin, so a refill takes about two
    // and the writer wakes about once every two periods (each wake-up costs more than the copy).
    const uint32_t margin = kStartBlocks * blockBytes_;
    const uint32_t periodBlocks = (periodBytes + blockBytes_ - 1) / blockBytes_;
    lowMark_ = kLowBlocks * blockBytes_;
    startMark_ = periodBytes + margin;
    silenceFill_ = startMark_;
    bufferBytes_ = std::max(kBufferBlocks, 3 * periodBlocks + kStartBlocks) * blockBytes_;
    highMark_ = bufferBytes_ - (kBufferBlocks - kHighBlocks) * blockBytes_;
    refillMark_ = std::max(kRefillBlocks * blockBytes_, startMark_);
}

void SoundCardOutput::ResetBuffer() {
    std::lock_guard write(writeLock_);
    if (secondary_) {
        writeOffset_ = 0;
        lastPlayCursor_ = 0;
        state_ = kBufferFilling;
        secondary_->setCurrentPosition(0);
        void *first = nullptr, *second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        if (secondary_->lock(0, bufferBytes_, &first, &firstBytes, &second, &secondBytes) ==
            platform::SoundStatus::Ok) {
            memset(first, 0, firstBytes);
            if (second) memset(second, 0, secondBytes);
            secondary_->unlock(first, firstBytes, second, secondBytes);
        }
        resetDone_ = true;
    }
}

Error SoundCardOutput::Reset(bool stopFirst) {
    if (!stopFirst || !initialised_) return kError_Success;
    std::lock_guard position(positionLock_);
    {
        std::lock_guard write(writeLock_);
        if (secondary_) secondary_->stop();
    }
    ResetBuffer();
    DiscardQueued();
    return kError_Success;
}

void SoundCardOutput::DiscardQueued() {
    // Every end still ahead of the cursor was among the bytes dropped: those songs are over now.
    while (!songEnds_.empty()) {
        Post(std::make_unique<SongEvent>(kEvent_SongEnded, songEnds_.front().song));
        songEnds_.pop_front();
    }
    writtenBytes_ = cursorBytes_.load();
    songStartBytes_ = std::min(songStartBytes_, playedBytes_.load());
}

void SoundCardOutput::PostPassedSongEnds() {
    while (!songEnds_.empty() && cursorBytes_ >= songEnds_.front().bytes) {
        Post(std::make_unique<SongEvent>(kEvent_SongEnded, songEnds_.front().song));
        songEnds_.pop_front();
    }
}

uint32_t SoundCardOutput::FollowPlayCursor() {
    const uint32_t cursor = secondary_->currentPosition();
    const uint32_t queued = writeOffset_ >= cursor ? writeOffset_ - cursor : writeOffset_ + bufferBytes_ - cursor;
    const uint32_t passed = cursor >= lastPlayCursor_ ? cursor - lastPlayCursor_
                                                      : cursor + bufferBytes_ - lastPlayCursor_;
    // A period taken at once may carry the cursor past the write offset, where the ring's
    // arithmetic would read it as nearly full: nothing is queued then.
    const int64_t pending = static_cast<int64_t>(writtenBytes_.load()) - static_cast<int64_t>(cursorBytes_.load());
    lastPlayCursor_ = cursor;
    playedBytes_ += passed;
    cursorBytes_ += passed;
    PostPassedSongEnds();
    return passed > pending ? 0 : queued;
}

void SoundCardOutput::StartIfFilled() {
    if (playing_ && resetDone_) secondary_->play();
    resetDone_ = false;
}

int32_t SoundCardOutput::GetStatus() {
    if (!initialised_ || !secondary_) return kBufferNone;
    // A lost device is reopened here when due; its ring stands still meanwhile.
    device_->keepOpen();
    std::lock_guard position(positionLock_);
    if (exit_) return kBufferNone;
    const uint32_t queued = FollowPlayCursor();
    int32_t state = state_;
    switch (state) {
    case kBufferFilling:
        if (queued > startMark_) {
            state = queued < bufferBytes_ ? kBufferPlaying : kBufferFull;
            StartIfFilled();
        }
        break;
    case kBufferPlaying:
    case kBufferFull:
        if (queued < lowMark_) {
            WriteSilence();
            state = kBufferDry;
            ++underruns_;
        } else if (state == kBufferFull) {
            // Full stays full down to the refill mark, so the writer wakes for a run of blocks.
            state = queued < refillMark_ ? kBufferPlaying : kBufferFull;
        } else {
            state = queued < highMark_ ? kBufferPlaying : kBufferFull;
        }
        break;
    default:
        if (queued < silenceFill_) {
            secondary_->stop();
            ResetBuffer();
            DiscardQueued();
            state = kBufferFilling;
        }
        break;
    }
    state_ = state;
    queuedBytes_ = queued;
    return state;
}

uint64_t SoundCardOutput::BytesPerSecond() const {
    return static_cast<uint64_t>(bytesPerSampleFrame_) * samplesPerSecond_;
}

std::chrono::milliseconds SoundCardOutput::RefillWait() const {
    const uint32_t queued = queuedBytes_;
    const uint64_t bytesPerSecond = BytesPerSecond();
    if (state_ != kBufferFull || bytesPerSecond == 0 || queued <= refillMark_) return kShortestRefillWait;
    const auto wait = std::chrono::milliseconds((queued - refillMark_) * 1000 / bytesPerSecond);
    return std::max(wait, kShortestRefillWait);
}

std::chrono::milliseconds SoundCardOutput::PeriodWait() const {
    const uint64_t bytesPerSecond = BytesPerSecond();
    return bytesPerSecond ? std::chrono::milliseconds(periodBytes_ * 1000 / bytesPerSecond + 1) : kFullWait;
}

std::chrono::milliseconds SoundCardOutput::PlayOutWait(uint64_t bytesLeft) const {
    const uint64_t bytesPerSecond = BytesPerSecond();
    if (bytesPerSecond == 0) return kPlayOutPoll;
    // Half of it: the cursor moves in whole device periods, and a wake after the period beyond
    // the end would let the device read the ring's older bytes.
    return std::max(std::chrono::milliseconds(bytesLeft * 500 / bytesPerSecond), kPlayOutPoll);
}

bool SoundCardOutput::CopyIntoBuffer(const uint8_t* data, uint32_t bytes) {
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (secondary_->lock(writeOffset_, bytes, &first, &firstBytes, &second, &secondBytes) !=
            platform::SoundStatus::Ok &&
        (secondary_->restore() != platform::SoundStatus::Ok ||
         secondary_->lock(writeOffset_, bytes, &first, &firstBytes, &second, &secondBytes) !=
             platform::SoundStatus::Ok))
        return false;
    writtenBytes_ += bytes;
    if (data)
        memcpy(first, data, firstBytes);
    else
        memset(first, 0, firstBytes);
    writeOffset_ += firstBytes;
    if (writeOffset_ >= bufferBytes_) writeOffset_ = 0;
    if (second && secondBytes) {
        if (data)
            memcpy(second, data + firstBytes, secondBytes);
        else
            memset(second, 0, secondBytes);
        writeOffset_ = secondBytes;
    }
    secondary_->unlock(first, firstBytes, second, secondBytes);
    return true;
}

void SoundCardOutput::WriteSilence() {
    std::lock_guard write(writeLock_);
    CopyIntoBuffer(nullptr, silenceFill_);
}

Error SoundCardOutput::WriteToBuffer(uint32_t bytes) {
    void* block = nullptr;
    if (Error result = Events()->BeginRead(&block, bytes)) return result;
    bool written = false;
    {
        std::lock_guard write(writeLock_);
        written = CopyIntoBuffer(static_cast<const uint8_t*>(block), bytes);
    }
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
    while (state == kBufferFull || state == kBufferDry || state == kBufferNone) {
        // A pause or the stage's end wakes the wait at once; a full ring also when the device
        // has taken it down to the refill mark. The timed wait is only a fallback for a device
        // that stopped taking periods.
        const bool notified = state == kBufferFull && NotifyAtRefillMark();
        SendReports();
        wake_.TimedWait(state == kBufferNone ? kFullWait : notified ? RefillWait() + PeriodWait() : RefillWait());
        if (exit_) return kError_Interrupt;
        state = GetStatus();
    }
    return WriteToBuffer(bytes);
}

bool SoundCardOutput::NotifyAtRefillMark() {
    uint32_t offset = 0;
    {
        std::lock_guard write(writeLock_);
        // The cursor one byte past this leaves fewer than the refill mark queued.
        offset = (writeOffset_ + bufferBytes_ - refillMark_ + 1) % bufferBytes_;
    }
    return NotifyAt(offset);
}

bool SoundCardOutput::NotifyAt(uint32_t offset) {
    std::lock_guard write(writeLock_);
    return secondary_ && secondary_->notifyWhenPassed(offset, [this] { wake_.Post(); }) == platform::SoundStatus::Ok;
}

void SoundCardOutput::ReportElapsedTime(int32_t frame) {
    if (!initialised_ || samplesPerSecond_ == 0) return;
    uint64_t seconds = 0;
    {
        std::lock_guard position(positionLock_);
        if (frame != lastFrameIndex_ + 1)
            playedBytes_ = songStartBytes_ + static_cast<uint64_t>(bytesPerSampleFrame_) * samplesPerBlock_ *
                                                 static_cast<uint32_t>(frame);
        lastFrameIndex_ = frame;
        const uint64_t heard = playedBytes_ > songStartBytes_ ? playedBytes_ - songStartBytes_ : 0;
        seconds = heard / BytesPerSecond();
    }
    auto report = std::make_unique<TimeInfoEvent>();
    report->hours = static_cast<int32_t>(seconds / 3600);
    report->minutes = static_cast<int32_t>(seconds % 3600 / 60);
    report->seconds = static_cast<int32_t>(seconds % 60);
    report->totalSeconds = static_cast<float>(seconds);
    HoldReport(std::move(report));
}

void SoundCardOutput::HoldReport(std::unique_ptr<Event> report) {
    std::lock_guard reports(reportsLock_);
    reports_.push_back(std::move(report));
}

void SoundCardOutput::SendReports() { Post(nullptr); }

void SoundCardOutput::Post(std::unique_ptr<Event> event) {
    std::lock_guard reports(reportsLock_);
    if (!reports_.empty() && target_) target_->AcceptEvents(std::exchange(reports_, {}));
    if (event) MediaStage::Post(std::move(event));
}

void SoundCardOutput::ReportBufferStatus() {
    const int64_t now = static_cast<int64_t>(time(nullptr));
    if (now == lastStatusSecond_) return;
    lastStatusSecond_ = now;
    HoldReport(std::make_unique<BufferStatusEvent>(false, songInput_ ? songInput_->GetBufferPercentage() : 0,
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

Error SoundCardOutput::SetVolume(int32_t percent) { return mixer_ ? mixer_->SetVolume(percent) : kError_UnknownError; }

bool SoundCardOutput::HandleEvent(std::unique_ptr<Event> event) {
    if (!event) return true;
    switch (event->Type()) {
    case kEvent_OutputInfo:
        if (Init(static_cast<OutputInfoEvent&>(*event).info)) {
            ReportError(kNoOutputText);
            return false;
        }
        break;
    case kEvent_OutputReset: Reset(true); break;
    case kEvent_FrameIndex: ReportElapsedTime(static_cast<ValueEvent&>(*event).value); break;
    case kEvent_EndOfStream:
        // The blocks still in the event buffer are read before the song ends.
        draining_ = true;
        break;
    default: break;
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
            SendReports();
            resume_.Wait();
            if (exit_) return false;
            return true;
        }
        // A lost device is reopened while the song plays out too.
        device_->keepOpen();
        uint64_t end = 0, played = 0;
        uint32_t endOffset = 0;
        {
            std::lock_guard position(positionLock_);
            if (exit_) return false;
            const uint32_t queued = FollowPlayCursor();
            if (!measured) {
                target = playedBytes_ + queued;
                tail = target;
                measured = true;
            }
            // The silence goes in first: a device that takes a period at the start takes it too.
            if (!silenced && queued + silenceFill_ <= bufferBytes_) {
                WriteSilence();
                silenced = true;
                tail = target + kTailBlocks * blockBytes_;
            }
            if (queued > 0 && state_ == kBufferFilling) {
                StartIfFilled();
                state_ = kBufferPlaying;
            }
            // Without room for the silence (the cursor overran the queue) the end is the target.
            end = silenced ? tail : target;
            played = playedBytes_;
            if (played < end) endOffset = static_cast<uint32_t>((lastPlayCursor_ + (end - played)) % bufferBytes_);
        }
        if (played >= end) break;
        // With the silence behind the song the ring wakes the thread once its cursor has passed
        // the end; a pause at once. Before the silence is in, the thread must come back before
        // the cursor reaches the song's end: it looks again after half of what is left.
        const bool notified = silenced && NotifyAt(endOffset);
        SendReports();
        wake_.TimedWait(notified ? 2 * PlayOutWait(end - played) + PeriodWait() : PlayOutWait(end - played));
    }
    Reset(true);
    return true;
}

bool SoundCardOutput::SameFormat(const OutputInfo& info) const {
    return info.channels == waveFormat_.channels && info.samplesPerSecond == waveFormat_.samplesPerSecond &&
           info.bitsPerSample == waveFormat_.bitsPerSample && info.blockBytes == blockBytes_;
}

bool SoundCardOutput::WaitForNextFormat(QueuedSong& next) {
    for (;;) {
        if (exit_ || paused_) return false;
        if (const Event* head = next.events->PeekEvent()) return head->Type() == kEvent_OutputInfo;
        if (next.decode->ThreadEnded()) return false;
        next.decode->Wake();
        // This song keeps playing out meanwhile.
        GetStatus();
        Poll();
    }
}

std::shared_ptr<SoundCardOutput::QueuedSong> SoundCardOutput::WaitForNextSong() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (next_) return next_;
        }
        if (exit_ || paused_) return nullptr;
        // Playing on, the song could still be joined without a gap.
        if (GetStatus() == kBufferNone || queuedBytes_ <= startMark_) return nullptr;
        // QueueNext wakes the wait; otherwise look again as the queue nears the start mark.
        SendReports();
        wake_.TimedWait(PlayOutWait(queuedBytes_ - startMark_));
    }
}

bool SoundCardOutput::JoinNextSong() {
    for (;;) {
        const std::shared_ptr<QueuedSong> next = WaitForNextSong();
        if (!next || !WaitForNextFormat(*next)) return false;
        next->format = next->events->GetEvent();
        if (!SameFormat(static_cast<const OutputInfoEvent&>(*next->format).info)) return false;
        next->format.reset();
        if (TakeQueuedStages(next, true)) return true;
        // Another song was queued in its place meanwhile: that one is looked at now.
    }
}

bool SoundCardOutput::TakeFormatChange(bool& changed) {
    const Event* head = Events()->PeekEvent();
    changed = head && head->Type() == kEvent_OutputInfo && !SameFormat(static_cast<const OutputInfoEvent&>(*head).info);
    if (!changed) return true;
    // Inside a song, as between songs: what the old format holds is heard to its end first.
    const uint32_t rest = Events()->BytesBeforeEvent();
    std::unique_ptr<Event> format = Events()->GetEvent();
    if (rest > 0 && WriteBlock(rest) == kError_Interrupt) return false;
    if (!PlayOut()) return false;
    return HandleEvent(std::move(format));
}

bool SoundCardOutput::FollowInNextFormat() {
    std::unique_ptr<Event> format;
    std::shared_ptr<QueuedSong> next;
    {
        std::lock_guard lock(mutex_);
        if (!next_ || !next_->format) return false;
        next = next_;
        format = std::move(next->format);
    }
    if (!TakeQueuedStages(next, false)) return false;
    // A new ring in the song's format; the device converts it.
    return HandleEvent(std::move(format));
}

bool SoundCardOutput::TakeQueuedStages(const std::shared_ptr<QueuedSong>& next, bool endInRing) {
    std::unique_ptr<LocalFileInput> endedInput;
    std::unique_ptr<MpegDecodeStage> endedDecode;
    {
        std::lock_guard lock(mutex_);
        // Another song queued in its place since it was looked at: that one is for later.
        if (next_ != next) return false;
        {
            // With the stages, so a pause in between cannot end the song before the swap is seen.
            std::lock_guard position(positionLock_);
            if (endInRing) songEnds_.push_back({writtenBytes_, song_});
            songStartBytes_ = playedBytes_ + (writtenBytes_ - cursorBytes_);
            lastFrameIndex_ = -1;
        }
        endedInput = std::move(inputStage_);
        endedDecode = std::move(decodeStage_);
        inputStage_ = std::move(next->input);
        decodeStage_ = std::move(next->decode);
        SetInputBuffer(next->events);
        songInput_ = inputStage_->OutputBuffer();
        song_ = next->song;
        writingSong_ = next->song;
        next_.reset();
        draining_ = false;
    }
    endedDecode.reset();
    endedInput.reset();
    decodeStage_->Wake();
    return true;
}

SoundCardOutput::Readiness SoundCardOutput::WaitForBlock() {
    for (;;) {
        void* block = nullptr;
        const Error result = Events()->BeginRead(&block, blockBytes_);
        if (result == kError_Success) {
            Events()->EndRead(0);
            return Readiness::Block;
        }
        if (result == kError_Interrupt || result == kError_EndOfStream) return Readiness::Again;
        if (result == kError_NoDataAvailable) {
            if (draining_) return Readiness::SongRead;
            if (decodeStage_) decodeStage_->Wake();
            // A stalled decoder lets the buffer run dry: silence, then a reset.
            GetStatus();
            if (Poll()) return Readiness::Again;
            continue;
        }
        if (result == kError_EventPending) {
            bool changed = false;
            if (!TakeFormatChange(changed)) return Readiness::Failed;
            if (!changed && !HandleEvent(Events()->GetEvent())) return Readiness::Failed;
            if (paused_ || exit_) return Readiness::Again;
            continue;
        }
        ReportError("Internal error occured.");
        Log().LogCategory(LogOutput, "Cannot read from buffer in PMO worker tread: %d\n", result);
        return Readiness::Failed;
    }
}

SoundCardOutput::Turn SoundCardOutput::AwaitFormat() {
    std::unique_ptr<Event> event = Events()->GetEvent();
    if (!event) {
        if (decodeStage_) decodeStage_->Wake();
        Poll();
        return Turn::Again;
    }
    if (event->Type() == kEvent_OutputInfo && !HandleEvent(std::move(event))) return Turn::End;
    return Turn::Again;
}

SoundCardOutput::Turn SoundCardOutput::PlayBlock() {
    switch (WaitForBlock()) {
    case Readiness::Failed: return Turn::End;
    case Readiness::Again: return Turn::Again;
    case Readiness::SongRead: return FinishSong();
    case Readiness::Block: break;
    }
    if (paused_ || exit_) return Turn::Again;
    if (WriteBlock(blockBytes_) == kError_Interrupt) return Turn::End;
    // The decoder refills in bursts: a wake for every block would cost a thread switch each.
    if (decodeStage_ && Events()->GetBufferPercentage() < kDecoderRefillPercent) decodeStage_->Wake();
    ReportBufferStatus();
    return Turn::Again;
}

SoundCardOutput::Turn SoundCardOutput::FinishSong() {
    // A trimmed song ends with less than a block.
    const uint32_t rest = Events()->BytesInBuffer();
    if (rest > 0 && WriteBlock(rest) == kError_Interrupt) return Turn::End;
    if (JoinNextSong()) return Turn::Again;
    if (!PlayOut()) return Turn::End;
    const uint32_t ended = song_;
    // A queued song of another format goes on from its decoded blocks, after the one that ended.
    const bool follows = FollowInNextFormat();
    Post(std::make_unique<SongEvent>(kEvent_SongEnded, ended));
    return follows ? Turn::Again : Turn::End;
}

bool SoundCardOutput::StartThread() {
    resume_.Wait();
    if (exit_) return false;
    PreBufferWait();
    int32_t priority = kDefaultPriority;
    if (context_->prefs->GetPrefInt32("DecoderThreadPriority", &priority) != kError_Success)
        priority = kDefaultPriority;
    Thread::SetCurrentPriority(priority);
    return true;
}

void SoundCardOutput::OutputThread() {
    if (!StartThread()) return;
    while (!exit_) {
        if (paused_) {
            SendReports();
            resume_.Wait();
            continue;
        }
        if ((initialised_ ? PlayBlock() : AwaitFormat()) == Turn::End) break;
    }
    SendReports();
    Log().LogCategory(LogOutput, "PMO: Soundcard thread exiting\n");
}

}  // namespace music
