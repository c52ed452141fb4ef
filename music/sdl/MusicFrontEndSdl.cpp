// The screen saver's entry into the engine: plays on the machine's sound device through SDL.
#include "music/MusicFrontEnd.h"
#include "platform/sound/SdlSoundDevice.h"

namespace music {

MusicFrontEnd* CreateMusicFrontEnd(std::string playList) {
    // The device lives as long as the process: the engine's threads run until it ends.
    static platform::SdlSoundDevice* device = new platform::SdlSoundDevice;
    return CreateMusicFrontEnd(std::move(playList), *device);
}

}  // namespace music
