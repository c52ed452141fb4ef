// Starting the music: the scene's one call into the music engine.
#pragma once

#include <string>

namespace screensaver {

// Hands the music play list to the engine, which plays it on its own threads until the
// process ends. Called once for every device the host creates.
void startMusic(std::string playList);

}  // namespace screensaver
