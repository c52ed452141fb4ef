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
//
// "--fps N" (also "-fps N", "--fps=N"), anywhere on the line, sets the frame rate of a live
// mode over the display settings' (1 ... kMostFramesPerSecond); it is taken out of the line
// before the mode is read, so its number is never a window handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace screensaver {

enum class SaverMode { Configuration, Preview, Test, PasswordChange, FullScreen, Embedded };

inline constexpr int kMostFramesPerSecond = 240;

struct SaverCommand {
    SaverMode mode = SaverMode::Configuration;
    uint64_t window = 0;  // 0 with Embedded: the root window
    bool hasWindow = false;
    int frameRate = 0;  // from --fps; 0 when not given
    std::string error;  // a daemon switch without a usable window id, or a bad --fps
};

// args: the arguments after the program path. screensaverWindow: XSCREENSAVER_WINDOW's value,
// or null when it is not set.
SaverCommand parseSaverCommand(std::vector<std::string> args, const char* screensaverWindow);

}  // namespace screensaver
