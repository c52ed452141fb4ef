// The player: the engine's event queue and event thread, its state machine (Stopped, Playing,
// Paused), the pipeline of the current song and the rules for starting, ending and changing
// songs. One per process. Everything inside the engine reaches it by posting events, from any
// thread; all state changes, pipelines and calls into user interfaces happen on the event thread.
// While a song plays, the next one the list would step to is queued on the output stage, which
// joins it on without a gap when their formats agree, or plays it in a new ring once the song has
// played out when they do not; the end of the song then moves the list on and announces the
// queued song, and the pipeline stays.
//
// Threads: the event thread owns every field but the queue (guarded by queueLock_, filled by
// any thread) and the user-interface list (uiLock_, also read by SendToUserInterfaces callers).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "music/core/EngineContext.h"
#include "music/core/Event.h"
#include "music/core/Mutex.h"
#include "music/core/PropertyStore.h"
#include "music/core/Semaphore.h"
#include "music/core/Thread.h"
#include "music/playlist/PlaylistManager.h"

namespace music {

class SoundCardOutput;
class MpegDecodeStage;
class LocalFileInput;
class MediaStage;

enum PlayerState : int32_t { PlayerState_Paused = 1, PlayerState_Playing = 2, PlayerState_Stopped = 3 };

class Player : public EventReceiver, public Properties, public PropertyWatcher {
public:
    // The process's player: the existing one, else a new one on the context.
    static Player* GetPlayer(EngineContext* context);
    // The existing player or null.
    static Player* Existing();
    ~Player() override;

    int32_t AcceptEvent(std::unique_ptr<Event> event) override;
    int32_t AcceptEvents(std::vector<std::unique_ptr<Event>> events) override;

    Error GetProperty(const std::string& name, const PropertyValue** value) override;
    Error SetProperty(const std::string& name, std::unique_ptr<PropertyValue> value) override;
    Error RegisterPropertyWatcher(const std::string& name, PropertyWatcher* watcher) override;
    Error RemovePropertyWatcher(const std::string& name, PropertyWatcher* watcher) override;
    Error PropertyChange(const std::string&, const PropertyValue*) override { return 1; }

    void SetQuitSemaphore(Semaphore* semaphore) { quit_ = semaphore; }
    // Processes a command line; false when it asked to quit for want of an argument.
    bool SetArgs(int argc, char** argv);
    // Registers the user interface, fills the playlist from the play list (when not empty) and
    // starts the event thread; 255 without a user interface.
    Error Start(const std::string& playList, UserInterface* userInterface);
    Error ReplacePlaylist(const std::string& playList, bool clearFirst);
    void AddUserInterface(UserInterface* userInterface);
    void SendToUserInterfaces(const Event& event);
    // True when the state changed.
    bool SetState(PlayerState state);
    PlayerState State() const { return state_; }
    PlaylistManager* Playlist() const { return playlist_.get(); }
    EngineContext* Context() const { return context_; }
    bool EventThreadStarted() const { return thread_.Started(); }

private:
    explicit Player(EngineContext* context);
    void EventThread();
    // What ServiceEvent answers when the event thread is to end (after the last quit answer).
    static constexpr Error kEventThreadEnds = 1;
    // Non-zero ends the event thread.
    Error ServiceEvent(std::unique_ptr<Event> event);
    void Tell(int32_t type);
    struct SongStages {
        std::unique_ptr<LocalFileInput> input;
        std::unique_ptr<MpegDecodeStage> decode;
    };
    void PrepareStage(MediaStage& stage, uint32_t song);
    SongStages MakeSongStages(uint32_t song, SoundCardOutput& output);
    void DeletePipeline();
    void BuildPipeline(const std::string& location);
    // True when the location's file opens for playing; else the reason is set.
    bool Openable(const std::string& location, std::string& reason);
    // One line on stderr, once per location, naming a song that is passed over and why.
    void ReportSkipped(const std::string& location, const std::string& reason);
    // The current entry, moved past the entries that cannot be opened; false when there is none.
    bool CurrentOpenableLocation(std::string& location);
    void QueueFollowingSong();
    void ContinueWithQueuedSong();
    void HandleStop();
    void HandlePlay(bool paused);
    void HandleStep(bool forward);
    void HandlePause();
    void HandleResume();
    void HandleEndOfSong(const Event& event);
    Error HandleQuit();
    Error HandleQuitAck();
    void HandleMediaInfo(std::unique_ptr<MediaInfoEvent> event);
    void Post(int32_t type);
    // Waits for the next queued event; false when a pending retry was posted instead.
    bool WaitForEventOrRetry();
    void AddPaths(const std::string& playList);

    EngineContext* context_;
    PropertyStore properties_;
    bool usagePrinted_ = false;
    bool playOnStart_ = true;
    Semaphore* quit_ = nullptr;
    Semaphore queueSignal_{0};
    PlayerState state_ = PlayerState_Stopped;
    std::deque<std::unique_ptr<Event>> queue_;
    Mutex queueLock_;
    Thread thread_;
    int32_t quitAcksMissing_ = 0;
    bool quitting_ = false;
    std::vector<UserInterface*> userInterfaces_;
    Mutex uiLock_;
    std::unique_ptr<PlaylistManager> playlist_;
    std::unique_ptr<SoundCardOutput> output_;
    UserInterface* primaryUi_ = nullptr;
    std::vector<std::string> uiNames_;
    // Locations the command line imported, kept for the list Start fills.
    std::vector<std::string> imported_;
    int argc_ = 0;
    char** argv_ = nullptr;
    // Each pipeline gets a serial; end events of a song the player has left are dropped.
    uint32_t songSerial_ = 0;
    uint32_t currentSong_ = 0;
    // The song queued to follow the current one (0 when none) and its information, held back
    // until it becomes current.
    uint32_t queuedSong_ = 0;
    std::unique_ptr<MediaInfoEvent> queuedInfo_;
    // Steps through the list to the queued song: entries that could not be opened lie between.
    uint32_t queuedSteps_ = 1;
    std::string currentLocation_, queuedLocation_;
    // The text of the last error a stage reported, and the locations already reported skipped.
    std::string lastErrorText_;
    std::set<std::string> reportedSkips_;
    bool queuedFailed_ = false;
    // A whole pass of the list that failed (no sound device, every file gone) waits this long
    // before the next pass, so a list that cannot play does not keep a core busy.
    static constexpr std::chrono::milliseconds kFailedPassPause{1000};
    size_t failuresInARow_ = 0;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
    int32_t retryEvent_ = 0;
};

}  // namespace music
