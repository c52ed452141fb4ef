/*
 * Gives a pipeline stage its signalling and its event reports. Other threads change the flags and
 * post a semaphore; the stage's own thread sleeps on that semaphore and reads the flags when it
 * wakes. Events go to the target taken from the context, and are dropped when there is none.
 */
#include "music/core/MediaStage.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace music {

namespace {
constexpr size_t kReportBytes = 4096;
}

MediaStage::MediaStage(EngineContext* context) : target_(context->target), context_(context) {}

MediaStage::~MediaStage() = default;

void MediaStage::Pause() {
    std::lock_guard lock(mutex_);
    paused_ = true;
    // Wake locks mutex_ again, which works because it is recursive. The post lets a thread asleep
    // in WaitForWake notice the pause.
    Wake();
}

void MediaStage::Resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    resume_.Post();
}

void MediaStage::Wake() {
    std::lock_guard lock(mutex_);
    wake_.Post();
}

void MediaStage::Clear() {
    std::lock_guard lock(mutex_);
    if (output_) output_->Clear();
}

void MediaStage::SetPropertyAccess(Properties* props) {
    std::lock_guard lock(mutex_);
    props_ = props;
}

void MediaStage::SetInputBuffer(PullBuffer* buffer) {
    std::lock_guard lock(mutex_);
    input_ = buffer;
}

namespace {
// Text beyond 4095 characters is cut, leaving room for the terminator.
std::string FormatReport(const char* format, va_list args) {
    char text[kReportBytes];
    vsnprintf(text, sizeof text, format, args);
    return text;
}
}  // namespace

void MediaStage::ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatReport(format, args);
    va_end(args);
    Post(std::make_unique<TextEvent>(kEvent_ErrorText, std::move(text)));
    Post(std::make_unique<SongEvent>(kEvent_ErrorStop, song_));
}

void MediaStage::ReportStatus(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatReport(format, args);
    va_end(args);
    Post(std::make_unique<TextEvent>(kEvent_StatusText, std::move(text)));
}

// A wake carries no cause, so callers test their own condition again afterwards.
bool MediaStage::WaitForWake() {
    wake_.Wait();
    return exit_;
}

void MediaStage::SignalExit() {
    // The flag is set before the signals close, so a thread released by Close already sees it.
    exit_ = true;
    wake_.Close();
    resume_.Close();
}

void MediaStage::Post(std::unique_ptr<Event> event) {
    if (target_) target_->AcceptEvent(std::move(event));
}

}  // namespace music
