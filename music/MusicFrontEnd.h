// The music engine's face towards the screen saver.
//
// CreateMusicFrontEnd takes the music play list (each path followed by a zero byte, the whole
// ended by one more zero byte; an empty string is no list), starts the engine's player on its own
// event thread and requests playback of the first item before it returns. The engine then runs by
// itself until the process ends; the caller may drop the returned pointer. A repeated call (one per
// display device) returns a new front end on the same player: it starts no second event thread and
// leaves the list of the first call in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/core/EngineContext.h"
#include "music/core/Event.h"
#include "music/core/Semaphore.h"

namespace platform {
class SoundDevice;
}

namespace music {

class Player;

// What the front end knows about the current song.
struct MusicInfo {
    float secondsPerFrame = 0;
    int32_t itemCount = 0;
    int32_t itemNumber = 0;  // 1-based
    int32_t totalSeconds = 0;
    int32_t totalHours = 0, totalMinutes = 0, totalSecs = 0;
    char title[256] = {};
    int32_t reserved1 = 0;
    int32_t elapsedHours = 0, elapsedMinutes = 0, elapsedSeconds = 0;
    float elapsedTime = 0;
    int32_t reserved2 = 0;
};

// Its methods stay virtual in the slot order the engine's classes share; nothing derives from it.
class MusicFrontEnd final : public UserInterface {
public:
    // Shut-down: quit handshake with the player, then the engine's services go.
    ~MusicFrontEnd() override;
    virtual void WaitQuit();
    virtual void SignalQuit();
    virtual void Stop();
    virtual void Pause();
    virtual void Next();
    virtual void Previous();
    virtual void Play();
    // Replaces the play list by the given paths (same multi-string form) and plays it. The
    // dialog of the original is the caller's business here.
    virtual void OpenFiles(std::string playList);
    virtual void GetInfo(MusicInfo& info);

    // As user interface of the player: looks at the event, deletes nothing.
    int32_t AcceptEvent(const Event& event) override;

    Player* player() const { return player_; }

private:
    friend MusicFrontEnd* CreateMusicFrontEnd(std::string playList, platform::SoundDevice& device);
    MusicFrontEnd() = default;
    void Post(int32_t type);

    std::unique_ptr<EngineContext> context_;
    // The engine's share of the process's command line; the player keeps pointers into it.
    std::vector<char*> engineArguments_;
    Player* player_ = nullptr;
    Semaphore quit_{0};
    int32_t totalFrames_ = 0;
    MusicInfo info_;
};

// The screen saver's call: plays through the machine's sound device (SDL audio).
MusicFrontEnd* CreateMusicFrontEnd(std::string playList);

// The same on a given device (tests and benchmarks use a clocked device).
MusicFrontEnd* CreateMusicFrontEnd(std::string playList, platform::SoundDevice& device);

}  // namespace music
