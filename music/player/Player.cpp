#include "music/player/Player.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "music/core/PlayList.h"
#include "music/core/Usage.h"
#include "music/decode/MpegDecodeStage.h"
#include "music/input/FileUrl.h"
#include "music/input/LocalFileInput.h"
#include "music/output/SoundCardOutput.h"

namespace music {

namespace {

// Held while the single instance is created, looked up or cleared by the destructor.
std::mutex instanceLock;
Player* instance = nullptr;

// ServiceEvent logs and drops these codes before its switch, so a code listed here has to leave
// the table before a case for it can run.
bool IsUnknownCode(int32_t code) {
    static constexpr int32_t kUnknown[] = {8,  9,  11, 13, 14, 15, 16, 17, 20, 21, 23, 25,
                                           26, 29, 30, 31, 32, 42, 43, 45, 47, 74, 75, 79};
    if (code < 1 || code > 81) return true;
    for (int32_t unknown : kUnknown)
        if (code == unknown) return true;
    return false;
}

// These events reach the interfaces unchanged and before the switch. Code 50 lies in 48 to 54 and
// is forwarded; 55 is in no range or list and goes on to the switch.
bool IsForwardedCode(int32_t code) {
    if ((code >= 48 && code <= 54) || (code >= 58 && code <= 65) || (code >= 67 && code <= 73)) return true;
    static constexpr int32_t kForwarded[] = {28, 33, 34, 35, 37, 44, 46, 76, 78, 80, 81};
    for (int32_t forwarded : kForwarded)
        if (code == forwarded) return true;
    return false;
}

}  // namespace

// The context counts only on the call that creates the player; later calls get the existing one
// and ignore their argument.
Player* Player::GetPlayer(EngineContext* context) {
    std::lock_guard lock(instanceLock);
    if (!instance) instance = new Player(context);
    return instance;
}

Player* Player::Existing() {
    std::lock_guard lock(instanceLock);
    return instance;
}

Player::Player(EngineContext* context) : context_(context) {
    playlist_ = std::make_unique<PlaylistManager>(context_);
    context_->player = this;
    context_->props = this;
    context_->plm = playlist_.get();
    context_->target = this;
    // Nothing sets pcm_volume here, so the watcher finds no entry to join.
    properties_.RegisterPropertyWatcher("pcm_volume", this);
}

// DeletePipeline takes no lock, so the event thread must have finished with the pipeline by now.
// Its loop ends on a nonzero result from ServiceEvent, which a completed quit gives; without one
// the join has nothing to wait for but a running thread.
Player::~Player() {
    DeletePipeline();
    thread_.Join();
    {
        std::lock_guard lock(queueLock_);
        queue_.clear();
    }
    {
        std::lock_guard lock(instanceLock);
        if (instance == this) instance = nullptr;
    }
    playlist_.reset();
    context_->plm = nullptr;
    context_->player = nullptr;
}

// Takes ownership and may be called from other threads. The signal follows the push, so the woken
// event thread finds the event in the queue. A null event is queued too, and EventThread skips it.
int32_t Player::AcceptEvent(std::unique_ptr<Event> event) {
    {
        std::lock_guard lock(queueLock_);
        queue_.push_back(std::move(event));
    }
    queueSignal_.Post();
    return kError_Success;
}

int32_t Player::AcceptEvents(std::vector<std::unique_ptr<Event>> events) {
    if (events.empty()) return kError_Success;
    {
        std::lock_guard lock(queueLock_);
        for (auto& event : events) queue_.push_back(std::move(event));
    }
    queueSignal_.Post();
    return kError_Success;
}

Error Player::GetProperty(const std::string& name, const PropertyValue** value) {
    return properties_.GetProperty(name, value);
}
Error Player::SetProperty(const std::string& name, std::unique_ptr<PropertyValue> value) {
    return properties_.SetProperty(name, std::move(value));
}
Error Player::RegisterPropertyWatcher(const std::string& name, PropertyWatcher* watcher) {
    return properties_.RegisterPropertyWatcher(name, watcher);
}
Error Player::RemovePropertyWatcher(const std::string& name, PropertyWatcher* watcher) {
    return properties_.RemovePropertyWatcher(name, watcher);
}

void Player::Post(int32_t type) { AcceptEvent(std::make_unique<Event>(type)); }

bool Player::SetArgs(int argc, char** argv) {
    argc_ = argc;
    argv_ = argv;
    context_->argc = argc;
    context_->argv = argv;
    const char* program = argc > 0 && argv[0] ? argv[0] : "rillmere";
    auto usage = [&] {
        if (!usagePrinted_) PrintUsage(program);
        usagePrinted_ = true;
        Post(kEvent_Quit);
    };
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!argument) continue;
        if (argument[0] == '-' || argument[0] == '/') {
            const char* name = argument + 1;
            if (strcasecmp(name, "help") == 0 || strcasecmp(name, "-help") == 0) {
                usage();
                return true;
            }
            if (strcasecmp(name, "import") == 0) {
                if (i + 1 < argc && argv[i + 1]) {
                    const char* path = argv[++i];
                    std::vector<char> location(strlen(path) + 8);
                    uint32_t length = static_cast<uint32_t>(location.size());
                    if (FilePathToURL(path, location.data(), &length) == kError_Success) {
                        playlist_->AddItem(location.data());
                        imported_.emplace_back(location.data());
                    }
                }
            } else if (strcasecmp(name, "save") == 0) {
                context_->flags |= EngineContext::kFlagSave;
            } else if (strcasecmp(name, "shuffle") == 0) {
                playlist_->SetShuffle(true);
            } else if (strncasecmp(name, "ui", 2) == 0) {
                if (i + 1 >= argc || !argv[i + 1]) {
                    usage();
                    return false;
                }
                uiNames_.emplace_back(argv[++i]);
            }
        } else if (strncasecmp(argument, "http://", 7) == 0 || strncasecmp(argument, "rtp://", 6) == 0) {
            playlist_->AddItem(argument);
        }
        // Anything else named files by pattern for plug-ins this engine does not have.
    }
    if (playOnStart_) Post(kEvent_Play);
    return true;
}

void Player::AddPaths(const std::string& playList) {
    const std::vector<std::string> paths = SplitPlayList(playList);
    for (size_t i = 0; i < paths.size(); ++i) playlist_->AddItem(paths[i].c_str(), static_cast<uint32_t>(i));
}

void Player::AddUserInterface(UserInterface* userInterface) {
    std::lock_guard lock(uiLock_);
    userInterfaces_.push_back(userInterface);
}

Error Player::Start(const std::string& playList, UserInterface* userInterface) {
    if (!userInterface) return kError_MissingArgument;
    primaryUi_ = userInterface;
    AddUserInterface(userInterface);
    if (!playList.empty()) {
        // The saver's list replaces what was there; the files imported on the command line
        // follow it.
        playlist_->Clear();
        AddPaths(playList);
        for (const std::string& location : imported_) playlist_->AddItem(location.c_str());
    }
    // Shuffle switched on before the list was filled: the first round is shuffled too.
    playlist_->StartShuffledRound();
    if (!thread_.Started() && !thread_.Create([this] { EventThread(); }, "music-player"))
        return kError_ThreadNotCreated;
    return kError_Success;
}

// While a song plays, the posted play event stops it and builds a new pipeline from the playlist's
// current entry.
Error Player::ReplacePlaylist(const std::string& playList, bool clearFirst) {
    if (clearFirst) playlist_->Clear();
    const std::vector<std::string> paths = SplitPlayList(playList);
    for (const std::string& path : paths) playlist_->AddItem(path.c_str());
    Post(kEvent_Play);
    return kError_Success;
}

// The lock is held through the calls, so an interface that is slow to accept an event holds up the
// calling thread.
void Player::SendToUserInterfaces(const Event& event) {
    std::lock_guard lock(uiLock_);
    for (UserInterface* userInterface : userInterfaces_) userInterface->AcceptEvent(event);
}

void Player::Tell(int32_t type) { SendToUserInterfaces(Event(type)); }

// True only on a change, which lets callers announce a state once: a second stop in a row tells
// the interfaces nothing.
bool Player::SetState(PlayerState state) {
    if (state_ == state) return false;
    state_ = state;
    return true;
}

void Player::EventThread() {
    for (;;) {
        if (!WaitForEventOrRetry()) continue;
        // A signal may stand for several events (AcceptEvents): all that are queued are served.
        for (;;) {
            std::unique_ptr<Event> event;
            {
                std::lock_guard lock(queueLock_);
                if (queue_.empty()) break;
                event = std::move(queue_.front());
                queue_.pop_front();
            }
            if (event && ServiceEvent(std::move(event)) != 0) return;
        }
    }
}

// True when the queue should be looked at. An event that comes before the retry is due leaves
// retryAt_ set: with 3000 ms to go and an event after 1000, the next wait is for about 2000,
// unless ServiceEvent cancels the retry.
bool Player::WaitForEventOrRetry() {
    if (!retryAt_) {
        queueSignal_.Wait();
        return true;
    }
    // Rounding up turns a remaining 0.4 ms into 1, so the retry does not come before its time.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*retryAt_ - std::chrono::steady_clock::now());
    if (left.count() > 0 && queueSignal_.TimedWait(left)) return true;
    // Cleared before posting, or the next turn would find the time passed and post again. The
    // posted event's own signal wakes that turn.
    retryAt_.reset();
    Post(retryEvent_);
    return false;
}

// The output stage owns the stages of both the current and the queued song, so this one reset
// deletes them. With the numbers at 0, end reports still queued for those songs no longer match
// and are dropped.
void Player::DeletePipeline() {
    output_.reset();
    currentSong_ = 0;
    queuedSong_ = 0;
    queuedInfo_.reset();
    queuedFailed_ = false;
}

void Player::PrepareStage(MediaStage& stage, uint32_t song) {
    stage.SetPropertyAccess(this);
    stage.SetSong(song);
}

// The stages are linked by plain pointers, which stay good when the caller moves the unique_ptrs
// into the output, since the stages themselves do not move.
Player::SongStages Player::MakeSongStages(uint32_t song, SoundCardOutput& output) {
    SongStages stages{std::make_unique<LocalFileInput>(context_), std::make_unique<MpegDecodeStage>(context_)};
    PrepareStage(*stages.input, song);
    PrepareStage(*stages.decode, song);
    stages.decode->SetInputStage(stages.input.get());
    stages.decode->SetOutputStage(&output);
    return stages;
}

bool Player::Openable(const std::string& location, std::string& reason) {
    LocalFileInput probe(context_);
    errno = 0;
    if (probe.SetTo(location) != kError_Success || probe.Open() != kError_Success) {
        reason = errno ? strerror(errno) : "not a regular file";
        return false;
    }
    // A file that opens but holds no MP3 (a text named .mp3) is passed over before its turn too.
    if (MpegDecodeStage::MayStartStream(probe.GetLocation())) return true;
    reason = MpegDecodeStage::kNotPlayableText;
    return false;
}

void Player::ReportSkipped(const std::string& location, const std::string& reason) {
    // Once per file: a list of missing files played round and round says so once.
    if (!reportedSkips_.insert(location).second) return;
    // A file is named by its path, as the user wrote it in the list.
    std::vector<char> path(location.size() + 1);
    uint32_t length = static_cast<uint32_t>(path.size());
    const bool file = URLToFilePath(location.c_str(), path.data(), &length) == kError_Success;
    fprintf(stderr, "music: skipping %s: %s\n", file ? path.data() : location.c_str(), reason.c_str());
}

bool Player::CurrentOpenableLocation(std::string& location) {
    std::string reason;
    for (uint32_t tries = playlist_->CountItems(); tries > 0; --tries) {
        if (!playlist_->GetCurrentLocation(location)) return false;
        if (Openable(location, reason)) return true;
        ReportSkipped(location, reason);
        ++failuresInARow_;
        if (!playlist_->HasNext()) break;
        playlist_->Next(false);
    }
    // Nothing in the list opens: its pipeline fails as a song and the pass pauses.
    return playlist_->GetCurrentLocation(location);
}

void Player::BuildPipeline(const std::string& location) {
    currentSong_ = ++songSerial_;
    currentLocation_ = location;
    auto output = std::make_unique<SoundCardOutput>(context_);
    PrepareStage(*output, currentSong_);
    SongStages stages = MakeSongStages(currentSong_, *output);
    output->SetInputStage(std::move(stages.input));
    output->SetDecodeStage(std::move(stages.decode));
    if (Error result = output->SetTo(location)) {
        context_->log->LogError("Cannot setup the audio decode process: %d\n", result);
        return;
    }
    output_ = std::move(output);
    QueueFollowingSong();
}

// Entries that cannot be opened are passed over here, while the current song plays, so the next
// song that can be played is queued and joins on without a gap.
void Player::QueueFollowingSong() {
    if (!output_) return;
    std::string location, reason;
    const uint32_t count = playlist_->CountItems();
    uint32_t steps = 1;
    for (;; ++steps) {
        if (steps > count || !playlist_->PeekNextLocation(location, steps)) return;
        if (Openable(location, reason)) break;
        ReportSkipped(location, reason);
    }
    queuedSong_ = ++songSerial_;
    queuedSteps_ = steps;
    queuedLocation_ = location;
    queuedInfo_.reset();
    queuedFailed_ = false;
    SongStages stages = MakeSongStages(queuedSong_, *output_);
    if (Error result = output_->QueueNext(std::move(stages.input), std::move(stages.decode), location, queuedSong_)) {
        context_->log->LogError("Cannot prepare the next song: %d\n", result);
        queuedSong_ = 0;
    }
}

void Player::ContinueWithQueuedSong() {
    currentSong_ = queuedSong_;
    currentLocation_ = queuedLocation_;
    queuedSong_ = 0;
    failuresInARow_ = 0;
    Tell(kEvent_SongEnded);
    for (uint32_t step = 0; step < queuedSteps_; ++step) playlist_->Next(false);
    if (queuedInfo_) HandleMediaInfo(std::move(queuedInfo_));
    if (queuedFailed_) {
        queuedFailed_ = false;
        HandleEndOfSong(SongEvent(kEvent_ErrorStop, currentSong_));
        return;
    }
    QueueFollowingSong();
}

void Player::HandleStop() {
    if (output_) output_->Pause();
    DeletePipeline();
    if (SetState(PlayerState_Stopped)) Tell(kEvent_Stopped);
}

void Player::HandlePlay(bool paused) {
    if (state_ == PlayerState_Playing) {
        DeletePipeline();
        if (SetState(PlayerState_Stopped)) Tell(kEvent_Stopped);
    }
    if (!output_) {
        std::string location;
        if (CurrentOpenableLocation(location)) BuildPipeline(location);
        if (!output_) return;
    }
    if (paused) {
        if (SetState(PlayerState_Paused)) {
            Tell(kEvent_Playing);
            Tell(kEvent_Paused);
        }
        return;
    }
    output_->Resume();
    if (SetState(PlayerState_Playing)) Tell(kEvent_Playing);
}

// The list moves at once, while the stop and the play run in later turns in the order posted, so
// the play finds the old pipeline gone and builds from the new entry. When stopped, just the list
// moves.
void Player::HandleStep(bool forward) {
    const PlayerState state = state_;
    if (state != PlayerState_Stopped) Post(kEvent_Stop);
    if (forward)
        playlist_->Next(true);
    else
        playlist_->Previous(true);
    if (state != PlayerState_Stopped) Post(state == PlayerState_Paused ? kEvent_PlayPaused : kEvent_Play);
}

void Player::HandlePause() {
    if (output_) output_->Pause();
    if (SetState(PlayerState_Paused)) Tell(kEvent_Paused);
}

void Player::HandleResume() {
    if (output_) output_->Resume();
    if (SetState(PlayerState_Playing)) Tell(kEvent_Playing);
}

void Player::HandleEndOfSong(const Event& event) {
    const auto* song = dynamic_cast<const SongEvent*>(&event);
    if (event.Type() == kEvent_ErrorStop && song && lastErrorText_ != SoundCardOutput::kNoOutputText) {
        if (song->song == currentSong_ && currentSong_) ReportSkipped(currentLocation_, lastErrorText_);
        if (song->song == queuedSong_ && queuedSong_) ReportSkipped(queuedLocation_, lastErrorText_);
    }
    if (song && song->song != currentSong_) {
        // The queued song failed while the current one played out; if it was joined on, it ends
        // as soon as it becomes current.
        if (event.Type() == kEvent_ErrorStop && song->song == queuedSong_) queuedFailed_ = true;
        return;
    }
    // The queued song already follows in the ring: the list moves on without a new pipeline.
    if (event.Type() == kEvent_SongEnded && output_ && queuedSong_ && output_->WritingSong() == queuedSong_) {
        ContinueWithQueuedSong();
        return;
    }
    DeletePipeline();
    if (SetState(PlayerState_Stopped)) Tell(kEvent_Stopped);
    Tell(kEvent_SongEnded);
    failuresInARow_ = event.Type() == kEvent_ErrorStop ? failuresInARow_ + 1 : 0;
    const RepeatMode repeat = playlist_->GetRepeatMode();
    if (event.Type() == kEvent_ErrorStop &&
        (repeat == kPlaylistMode_RepeatOne || (repeat == kPlaylistMode_RepeatAll && playlist_->CountItems() == 1))) {
        // A failing single song is not retried for ever.
        playlist_->SetCurrentIndex(0);
        Tell(kEvent_PlaylistDone);
        return;
    }
    if (playlist_->HasNext()) {
        playlist_->Next(false);
        const int32_t next = state_ == PlayerState_Paused ? kEvent_PlayPaused : kEvent_Play;
        if (failuresInARow_ < playlist_->CountItems()) {
            Post(next);
            return;
        }
        failuresInARow_ = 0;
        retryEvent_ = next;
        retryAt_ = std::chrono::steady_clock::now() + kFailedPassPause;
        return;
    }
    playlist_->SetCurrentIndex(0);
    Tell(kEvent_PlaylistDone);
}

// With interfaces registered, the thread keeps running to collect their answers and HandleQuitAck
// ends it; with none, it ends here.
Error Player::HandleQuit() {
    if (output_) output_->Pause();
    DeletePipeline();
    SetState(PlayerState_Stopped);
    quitting_ = true;
    uiLock_.Acquire();
    quitAcksMissing_ = static_cast<int32_t>(userInterfaces_.size());
    for (UserInterface* userInterface : userInterfaces_) userInterface->AcceptEvent(Event(kEvent_QuitRequest));
    const bool waitForAnswers = quitAcksMissing_ > 0;
    uiLock_.Release();
    if (waitForAnswers) return kError_Success;
    if (quit_) quit_->Post();
    return kEventThreadEnds;
}

// With two interfaces, the first answer leaves 1 missing and the second reaches 0, which signals
// quit_ and ends the event thread. Answers before a quit are ignored.
Error Player::HandleQuitAck() {
    if (!quitting_) return kError_Success;
    if (--quitAcksMissing_ > 0) return kError_Success;
    if (quit_) quit_->Post();
    return kEventThreadEnds;
}

// A song number of 0 is excluded because queuedSong_ is also 0 when nothing is queued. The parent
// event goes to the interfaces before its children.
void Player::HandleMediaInfo(std::unique_ptr<MediaInfoEvent> event) {
    // The queued song is announced when it becomes the current one.
    if (event->song != 0 && event->song == queuedSong_) {
        queuedInfo_ = std::move(event);
        return;
    }
    std::lock_guard lock(uiLock_);
    // The index counts from 0: index 0 in a list of 12 is shown as item 1 of 12.
    event->itemNumber = playlist_->GetCurrentIndex() + 1;
    event->itemCount = static_cast<int32_t>(playlist_->CountItems());
    for (UserInterface* userInterface : userInterfaces_) userInterface->AcceptEvent(*event);
    for (const auto& child : event->children)
        for (UserInterface* userInterface : userInterfaces_) userInterface->AcceptEvent(*child);
}

Error Player::ServiceEvent(std::unique_ptr<Event> event) {
    if (!event) return kError_MissingArgument;
    const int32_t code = event->Type();
    if (IsUnknownCode(code)) {
        context_->log->LogError("serviceEvent: Unknown event: %d\n", code);
        return kError_Success;
    }
    if (code == kEvent_ErrorText) lastErrorText_ = static_cast<const TextEvent&>(*event).text;
    if (IsForwardedCode(code)) {
        SendToUserInterfaces(*event);
        return kError_Success;
    }
    // Whatever the user asks for replaces a pending retry of a failed pass.
    if (code == kEvent_Stop || code == kEvent_Play || code == kEvent_PlayPaused || code == kEvent_Next ||
        code == kEvent_Previous || code == kEvent_Quit)
        retryAt_.reset();
    switch (code) {
    case kEvent_Stop: HandleStop(); break;
    case kEvent_Play: HandlePlay(false); break;
    case kEvent_PlayPaused: HandlePlay(true); break;
    case kEvent_Next: HandleStep(true); break;
    case kEvent_Previous: HandleStep(false); break;
    case kEvent_Pause: HandlePause(); break;
    case kEvent_Resume: HandleResume(); break;
    case kEvent_TogglePause:
        if (output_ && state_ == PlayerState_Playing)
            HandlePause();
        else if (output_ && state_ == PlayerState_Paused)
            HandleResume();
        break;
    case kEvent_SongEnded:
    case kEvent_ErrorStop: HandleEndOfSong(*event); break;
    case kEvent_Quit: return HandleQuit();
    case kEvent_QuitAck: return HandleQuitAck();
    case kEvent_MediaInfo:
        HandleMediaInfo(std::unique_ptr<MediaInfoEvent>(static_cast<MediaInfoEvent*>(event.release())));
        break;
    case kEvent_TimeInfo:
    case kEvent_TimeInfoAlt:
        if (state_ == PlayerState_Playing) SendToUserInterfaces(*event);
        break;
    case kEvent_Seek:
        if (output_) output_->ChangePosition(static_cast<ValueEvent&>(*event).value);
        break;
    case kEvent_SetEqualizer:
        if (output_) output_->SetEqualizer(static_cast<EqualizerEvent&>(*event));
        break;
    case kEvent_QueryVolume:
        if (output_) SendToUserInterfaces(ValueEvent(kEvent_VolumeValue, output_->GetVolume()));
        break;
    case kEvent_SetVolume:
        if (output_) output_->SetVolume(static_cast<ValueEvent&>(*event).value);
        break;
    case kEvent_ItemUpdated: SendToUserInterfaces(*event); break;
    case kEvent_QueryState:
        Tell(state_ == PlayerState_Playing  ? kEvent_Playing
             : state_ == PlayerState_Paused ? kEvent_Paused
                                            : kEvent_Stopped);
        break;
    default:
        // 55 to 57 go to optional handlers, none of which this engine has.
        break;
    }
    return kError_Success;
}

}  // namespace music
