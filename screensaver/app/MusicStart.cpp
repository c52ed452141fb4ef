#include "screensaver/app/MusicStart.h"

#include "music/MusicFrontEnd.h"

namespace screensaver {

// The front end is neither kept nor released: the music plays until the process ends.
void startMusic(std::string playList) { music::CreateMusicFrontEnd(std::move(playList)); }

}  // namespace screensaver
