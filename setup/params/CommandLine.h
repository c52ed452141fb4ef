// The installer's command line.
//
// The mode switch follows the old rule: from the first "/" on, at each lower-case i, p or u,
// the rest of the line is compared in full (any case) with "install"; "pack", "packdat";
// "uninstall", "uninstallsecond". The first hit wins; none means install. A switch must
// therefore end the line. The line is the arguments after the program name, joined by blanks.
//
// Options for scripts are taken out first, so a folder named after them cannot pick a mode.
// Every argument that begins with "-" must be one of them: anything else is refused (with the
// usage, exit status 2) rather than taken for an installation. None of them opens a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup/params/InstallState.h"

namespace setup {

// What a script asked for instead of the mode's own work.
enum class ScriptAction { None, Help, List, Check, ExtractOnly };

struct LaunchOptions {
    bool unattended = false;
    std::string target;
    bool desktopIcon = true;
    bool startMenu = true;
    bool quiet = false;
    ScriptAction action = ScriptAction::None;
    std::string extractFolder;  // --extract-only's folder
    std::string commandLine;
    std::string error;  // an option that could not be read

    // No window in any case: unattended, or one of the script actions.
    bool windowless() const { return unattended || action != ScriptAction::None; }
};

InstallMode parseMode(std::string_view commandLine);

LaunchOptions parseLaunchOptions(const std::vector<std::string>& arguments);

// The options, one per line, for --help (stdout) and a refused command line (stderr).
const char* usageText();

}  // namespace setup
