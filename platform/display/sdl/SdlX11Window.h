// SDL's windows seen as the X11 windows they are, for what SDL does at a cost.
//
// Full screen: SDL makes a window full screen on showing it by asking the window manager and
// then waiting up to a tenth of a second for the change; with no window manager (a bare X
// server, a screen-saver daemon's session) the wait runs out every time, between the first
// frame and the second. A window that already sits on the display's bounds and carries the
// full-screen state from before it is mapped needs no such switch: a window manager honours
// the state when the window appears, and without one the window simply stays where it was made.
//
// Pixels: SDL's window surface waits for the server at every frame; the window's id lets the
// frames go through an image of our own instead, as a window of others' frames do.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform {

// Whether the current video driver is SDL's X11 one.
bool videoDriverIsX11();

// The window's X11 id; 0 when it is not an X11 window.
uint64_t x11WindowOf(SDL_Window* window);

// Adds the full-screen state to a window not yet shown; false when it is not an X11 window.
bool markFullScreen(SDL_Window* window);

}  // namespace platform
