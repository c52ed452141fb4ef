// A full-screen window under X11 without SDL's full-screen switch.
//
// SDL makes a window full screen on showing it by asking the window manager and then waiting
// up to a tenth of a second for the change; with no window manager (a bare X server, a
// screen-saver daemon's session) the wait runs out every time, between the first frame and
// the second. A window that already sits on the display's bounds and carries the full-screen
// state from before it is mapped needs no such switch: a window manager honours the state
// when the window appears, and without one the window simply stays where it was made.
#pragma once

struct SDL_Window;

namespace platform {

// Whether windows of the current video driver can be made full screen this way (X11 only).
bool fullScreenWithoutSwitch();

// Adds the full-screen state to a window not yet shown; false when it is not an X11 window.
bool markFullScreen(SDL_Window* window);

}  // namespace platform
