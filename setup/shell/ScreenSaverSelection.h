// Handing the screen saver to the desktop.
//
// The saver is made known to screen-saver daemons by a Desktop Entry named title + ".desktop"
// under the screensavers folder, with Categories=Screensaver; (a reserved category, so with
// OnlyShowIn the desktops whose daemons read it) and an Exec running the installed title +
// ".scr" with --root (the convention mate-screensaver and its kin read). It is written
// with the ".scr" copy and logged like it, so the uninstaller removes it again. Selecting it
// opens the desktop's screen-saver settings where xscreensaver-settings exists.
#pragma once

#include <string>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

// Copies the program entry to title + ".scr" in the Windows folder and writes the entry above,
// logging both (and any folder it had to create); neither folder is entered through a link at
// its name. Empty, or what failed with its path and the reason.
std::string installScreenSaverFile(const InstallState& state, coms::PackFile& pack);

// Starts the desktop's screen-saver settings, without waiting; false when there are none.
bool startScreenSaverSelection();

}  // namespace setup
