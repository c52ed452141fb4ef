#include "screensaver/app/MusicStart.h"

namespace screensaver {

// The music engine is not part of this build yet: the list is dropped and the saver runs
// silent, as it does with an empty music list.
void startMusic(std::string playList) { playList.clear(); }

}  // namespace screensaver
