// The desktop's well-known folders as the installer sees them.
//
// Each folder has a default taken from the XDG conventions and an environment variable that
// overrides it (so tests and unusual desktops can point it elsewhere):
//   startMenuPrograms  TESSALY_START_MENU_DIR    $XDG_DATA_HOME/applications
//   desktop            TESSALY_DESKTOP_DIR       XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
//   windows            TESSALY_WINDOWS_DIR       ~/.local/bin (where title + ".scr" goes)
//   temp               TESSALY_TEMP_DIR          $XDG_CACHE_HOME/tessaly/tmp (must allow exec)
//   installRoot        TESSALY_INSTALL_ROOT      ~/.local/opt/Tessaly
//   screenSavers       TESSALY_SCREENSAVER_DIR   $XDG_DATA_HOME/applications/screensavers
//   autostart          (none)                    $XDG_CONFIG_HOME/autostart (programs started at login)
// XDG_DATA_HOME defaults to ~/.local/share, XDG_CONFIG_HOME to ~/.config, XDG_CACHE_HOME to
// ~/.cache. Paths come back without a trailing "/". Nothing is created here.
#pragma once

#include <string>

namespace platform {

struct SpecialFolders {
    std::string startMenuPrograms;
    std::string desktop;
    std::string windows;
    std::string temp;
    std::string installRoot;
    std::string screenSavers;
    std::string autostart;
};

SpecialFolders lookupSpecialFolders();

// The user's home folder ($HOME, else the password database), "" when unknown.
std::string homeFolder();

}  // namespace platform
