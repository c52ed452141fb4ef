// The installer's command line.
//
// The mode switch follows the old rule: from the first "/" on, at each lower-case i, p or u,
// the rest of the line is compared in full (any case) with "install"; "pack", "packdat";
// "uninstall", "uninstallsecond". The first hit wins; none means install. A switch must
// therefore end the line. The line is the arguments after the program name, joined by blanks.
//
// Options for scripts are taken out first, so a folder named after them cannot pick a mode:
//   --unattended        no window: licence accepted, defaults chosen, errors on stderr
//   --target DIR        the installation folder (unattended)
//   --no-desktop-icon   clear "Place an icon on desktop"
//   --no-start-menu     clear "Add short cuts to start menu"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup/params/InstallState.h"

namespace setup {

struct LaunchOptions {
    bool unattended = false;
    std::string target;
    bool desktopIcon = true;
    bool startMenu = true;
    std::string commandLine;
    std::string error;  // an option that could not be read
};

InstallMode parseMode(std::string_view commandLine);

LaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments);

}  // namespace setup
