// The record of shared services handed to every engine object.
#pragma once

#include <cstdint>
#include <memory>

#include "music/core/LogFile.h"
#include "music/prefs/Preferences.h"

namespace platform {
class SoundDevice;
}

namespace music {

class Properties;
class PlaylistManager;
class EventReceiver;
class Player;

// The fields keep the engine record's fixed order, so the reserved slots and the ones only set
// (props, plm, the second player pointer, argc and argv, the -save flag) stay where they are.
struct EngineContext {
    int32_t one = 1;
    void* reserved = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<LogFile> log;
    Properties* props = nullptr;
    PlaylistManager* plm = nullptr;
    EventReceiver* target = nullptr;  // the player, for every stage and the playlist
    int32_t reserved1 = 0, reserved2 = 0;
    Player* player = nullptr;
    int argc = 0;
    char** argv = nullptr;
    uint32_t flags = 0;  // bit 0: -save
    // The sound device every output stage plays on.
    platform::SoundDevice* soundDevice = nullptr;

    static constexpr uint32_t kFlagSave = 1;
};

}  // namespace music
