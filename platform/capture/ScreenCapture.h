// The desktop as it is now, read from the X server's root window; under a screen-saver daemon
// (XSCREENSAVER_WINDOW set) the desktop as the daemon saw it before it blanked the screen, or
// no picture when the daemon kept none.
//
// Without an X display (no DISPLAY, or a Wayland session, where other clients' pixels are
// not ours to read) or when the server refuses, there is no picture.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct CapturedScreen {
    std::vector<uint8_t> rgb;  // top-down rows of width * 3 bytes, red, green, blue
    uint32_t width = 0;
    uint32_t height = 0;
};

bool captureScreen(CapturedScreen& screen);

}  // namespace platform
