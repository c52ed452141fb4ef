// What the command line asks the screen saver to do.
//
// The first "/" or "-" switch decides (letter case ignored): none or "c" configuration, "p"
// preview inside the given window, "t" test window, "a" password change, any other letter
// full screen. The first number after the switch letter, other characters skipped, is a
// window handle ("/p 1234", "/c:5678").
//
// Screen-saver daemons use their own words, checked first: "-root"/"--root" draws into the
// window the XSCREENSAVER_WINDOW variable names (decimal or 0x hex), else into the root
// window; "-window-id ID"/"--window-id ID" (also "--window-id=ID") draws into window ID.
// In both the saver is ended by the daemon, never by input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screensaver {

enum class SaverMode { Configuration, Preview, Test, PasswordChange, FullScreen, Embedded };

struct SaverCommand {
    SaverMode mode = SaverMode::Configuration;
    uint64_t window = 0;  // 0 with Embedded: the root window
    bool hasWindow = false;
    std::string error;  // a daemon switch without a usable window id
};

// args: the arguments after the program path. screensaverWindow: XSCREENSAVER_WINDOW's value,
// or null when it is not set.
SaverCommand parseSaverCommand(const std::vector<std::string>& args, const char* screensaverWindow);

}  // namespace screensaver
