// Common base of the three stages of a song's pipeline: the wake and resume signals, the stage
// mutex, the flags and the buffers. Each stage owns the buffer it writes.
#pragma once

#include <atomic>
#include <memory>

#include "music/buffers/PullBuffer.h"
#include "music/core/EngineContext.h"
#include "music/core/Errors.h"
#include "music/core/Event.h"
#include "music/core/Mutex.h"
#include "music/core/PropertyStore.h"
#include "music/core/Semaphore.h"

namespace music {

class MediaStage {
public:
    explicit MediaStage(EngineContext* context);
    virtual ~MediaStage();
    MediaStage(const MediaStage&) = delete;
    MediaStage& operator=(const MediaStage&) = delete;

    virtual void Pause();
    virtual void Resume();
    virtual void Wake();
    virtual void Clear();
    virtual void SetPropertyAccess(Properties* props);
    virtual void SetInputBuffer(PullBuffer* buffer);
    // Posts kEvent_ErrorText with the text, then kEvent_ErrorStop for the stage's song.
    virtual void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void ReportStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Waits for the wake signal; true when the stage is to exit.
    virtual bool WaitForWake();

    // The song the stage belongs to; its end events carry it.
    void SetSong(uint32_t song) { song_ = song; }
    uint32_t Song() const { return song_; }

    bool IsPaused() const { return paused_; }
    bool IsExiting() const { return exit_; }
    PullBuffer* OutputBuffer() const { return output_.get(); }

protected:
    // Sets the exit flag and closes both signals, so no wait of the stage's thread blocks again.
    void SignalExit();
    virtual void Post(std::unique_ptr<Event> event);
    LogFile& Log() const { return *context_->log; }

    Semaphore wake_{0, 1};
    Semaphore resume_{0, 1};
    Mutex mutex_;
    EventReceiver* target_;
    std::unique_ptr<PullBuffer> output_;
    PullBuffer* input_ = nullptr;
    Properties* props_ = nullptr;
    std::atomic<bool> paused_{false};
    std::atomic<bool> exit_{false};
    EngineContext* context_;
    uint32_t song_ = 0;
};

}  // namespace music
