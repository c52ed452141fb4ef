// The desktop as it is now, read from the X server's root window; under a screen-saver daemon
// (XSCREENSAVER_WINDOW set) the desktop as the daemon saw it before it blanked the screen, or
// no picture when the daemon kept none. Either may be read in part: one monitor's area of a
// root that spans several.
//
// Without an X display (no DISPLAY, or a Wayland session, where other clients' pixels are
// not ours to read) or when the server refuses, there is no picture. A Wayland session is told
// once on the error output, since the show then starts without the desktop.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct CapturedScreen {
    std::vector<uint8_t> rgb;  // top-down rows of width * 3 bytes, red, green, blue
    uint32_t width = 0;
    uint32_t height = 0;
};

// A part of the screen in root-window pixels. An empty one is the whole root, or under a
// daemon the part of it the daemon's window covers.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    int screen = -1;  // the X screen whose root is read; -1 the default one
    bool empty() const { return width <= 0 || height <= 0; }
};

// The area as far as it lies on the screen; false when none of it does.
bool captureScreen(CapturedScreen& screen, const ScreenArea& area = {});

}  // namespace platform
