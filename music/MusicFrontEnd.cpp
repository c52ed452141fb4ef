/*
 * Turns the caller's playback commands into events for one shared player, and turns the events
 * coming back into a snapshot the caller can poll. The first creation builds the engine's
 * services, hands them to the player and starts it; later creations attach to the player that
 * exists. Commands post an event and return without a result. In the other direction, AcceptEvent
 * fills info_ under a lock and GetInfo copies it out under the same lock.
 */
#include "music/MusicFrontEnd.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

#include "music/core/PlayList.h"
#include "music/player/Player.h"

namespace music {

namespace {
// Held for the whole of a creation, so two callers cannot both find no player and each set one up.
std::mutex creationLock;
std::mutex infoLock;

// The log stays closed unless the user asked for it through the preferences.
void OpenLogIfWanted(EngineContext& context) {
    bool wanted = false;
    if (context.prefs->GetPrefBoolean("UseDebugLog", &wanted) != kError_Success || !wanted) return;
    static constexpr const char* kCategories[] = {"LogMain", "LogDecode", "LogInput", "LogOutput", "LogPerformance"};
    uint32_t mask = 0;
    // A category's place in the array is its bit in the mask: with only LogDecode and LogOutput
    // on, the mask is 2 + 8 = 10.
    for (uint32_t i = 0; i < 5; ++i) {
        bool on = false;
        if (context.prefs->GetPrefBoolean(kCategories[i], &on) == kError_Success && on) mask |= 1u << i;
    }
    context.log->Open(mask);
}

// Either prefix and any letter case match, so "/Shuffle" counts as "shuffle". For an empty
// argument the first test fails and nothing past its zero byte is read.
bool IsSwitch(const char* argument, const char* name) {
    return (argument[0] == '-' || argument[0] == '/') && strcasecmp(argument + 1, name) == 0;
}

// The process is the screen saver, whose command line holds its own switches ("/help" among
// them): the engine gets the program's name and only the switches that are its own, "-import
// FILE" and "-shuffle", so no saver switch can make it print its usage or change its list.
std::vector<char*> EngineArguments(int argc, char** argv) {
    std::vector<char*> kept;
    if (argc < 1 || !argv) return kept;
    kept.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (IsSwitch(argv[i], "shuffle")) {
            kept.push_back(argv[i]);
        } else if (IsSwitch(argv[i], "import") && i + 1 < argc && argv[i + 1]) {
            kept.push_back(argv[i]);
            // Stepping i over the file name keeps a file called "-shuffle" from being read as a
            // switch. An "-import" with nothing after it is dropped.
            kept.push_back(argv[++i]);
        }
    }
    return kept;
}
}  // namespace

MusicFrontEnd* CreateMusicFrontEnd(std::string playList, platform::SoundDevice& device) {
    std::lock_guard lock(creationLock);
    auto* frontEnd = new MusicFrontEnd;
    if (Player* existing = Player::Existing()) {
        // A further display device: one more user interface of the same player and list.
        frontEnd->player_ = existing;
        existing->AddUserInterface(frontEnd);
        return frontEnd;
    }
    frontEnd->context_ = std::make_unique<EngineContext>();
    frontEnd->context_->prefs = std::make_unique<Preferences>();
    frontEnd->context_->log = std::make_unique<LogFile>("tessalymp3.log");
    frontEnd->context_->soundDevice = &device;
    OpenLogIfWanted(*frontEnd->context_);
    frontEnd->player_ = Player::GetPlayer(frontEnd->context_.get());
    // The semaphore and the arguments are given before Start.
    frontEnd->player_->SetQuitSemaphore(&frontEnd->quit_);
    int argc = 0;
    char** argv = nullptr;
    ProcessArguments(argc, argv);
    frontEnd->engineArguments_ = EngineArguments(argc, argv);
    frontEnd->player_->SetArgs(static_cast<int>(frontEnd->engineArguments_.size()), frontEnd->engineArguments_.data());
    frontEnd->player_->Start(playList, frontEnd);
    return frontEnd;
}

MusicFrontEnd::~MusicFrontEnd() {
    // Only the front end that created the player has a context; a further one leaves the shared
    // player running.
    if (!context_) return;
    Post(kEvent_Quit);
    // Blocks until quit_ is posted. The player is deleted after that, and the context last,
    // because the player was given a bare pointer to it.
    WaitQuit();
    delete player_;
    context_.reset();
}

void MusicFrontEnd::Post(int32_t type) { player_->AcceptEvent(std::make_unique<Event>(type)); }

void MusicFrontEnd::WaitQuit() { quit_.Wait(); }
void MusicFrontEnd::SignalQuit() { quit_.Post(); }
void MusicFrontEnd::Stop() { Post(kEvent_Stop); }
void MusicFrontEnd::Pause() { Post(kEvent_Pause); }
void MusicFrontEnd::Next() { Post(kEvent_Next); }
void MusicFrontEnd::Previous() { Post(kEvent_Previous); }
void MusicFrontEnd::Play() { Post(kEvent_Play); }

void MusicFrontEnd::OpenFiles(std::string playList) { player_->ReplacePlaylist(playList, true); }

void MusicFrontEnd::GetInfo(MusicInfo& info) {
    std::lock_guard lock(infoLock);
    // The caller's struct from its last call tells whether the song changed. With the same item
    // and frame length only the running time is refreshed; otherwise everything is copied, title
    // included.
    if (info.itemNumber == info_.itemNumber && info.secondsPerFrame == info_.secondsPerFrame) {
        info.elapsedMinutes = info_.elapsedMinutes;
        info.elapsedSeconds = info_.elapsedSeconds;
        info.elapsedTime = info_.elapsedTime;
        info.reserved2 = info_.reserved2;
        return;
    }
    info = info_;
}

int32_t MusicFrontEnd::AcceptEvent(const Event& event) {
    switch (event.Type()) {
    case kEvent_QuitRequest: Post(kEvent_QuitAck); break;
    case kEvent_MediaInfo: {
        const auto& media = static_cast<const MediaInfoEvent&>(event);
        std::lock_guard lock(infoLock);
        info_.totalSeconds = static_cast<int32_t>(media.totalSeconds);
        // 3725 seconds become 1 hour, 2 minutes and 5 seconds.
        info_.totalHours = info_.totalSeconds / 3600;
        info_.totalMinutes = info_.totalSeconds % 3600 / 60;
        info_.totalSecs = info_.totalSeconds % 60;
        info_.itemCount = media.itemCount;
        info_.itemNumber = media.itemNumber;
        // The title keeps what fits of the location.
        memcpy(info_.title, media.title, sizeof info_.title - 1);
        // The copy takes 255 bytes whatever the title's length, so this zero ends one that fills
        // the field.
        info_.title[sizeof info_.title - 1] = 0;
        break;
    }
    case kEvent_TimeInfo: {
        const auto& time = static_cast<const TimeInfoEvent&>(event);
        std::lock_guard lock(infoLock);
        info_.elapsedHours = time.hours;
        info_.elapsedMinutes = time.minutes;
        info_.elapsedSeconds = time.seconds;
        info_.elapsedTime = time.totalSeconds;
        break;
    }
    case kEvent_MpegInfo: {
        const auto& mpeg = static_cast<const MpegInfoEvent&>(event);
        std::lock_guard lock(infoLock);
        totalFrames_ = mpeg.info.totalFrames;
        info_.secondsPerFrame = mpeg.info.secondsPerFrame;
        break;
    }
    default: break;
    }
    return kError_Success;
}

}  // namespace music
