/*
 * Reaches the X11 window and connection behind an SDL window, so that Xlib can work on them
 * directly; under another video driver the answers are 0 or false.
 */
#include "platform/display/sdl/SdlX11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace platform {

namespace {

bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL checks this version to know which struct layout the caller was built with, so it must be
    // filled in before the query.
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool videoDriverIsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

uint64_t x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    return x11Info(window, info) ? info.info.x11.window : 0;
}

// Appended to the states SDL set when it made the window (above others, among them).
bool markFullScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11Info(window, info)) return false;
    Display* display = info.info.x11.display;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Format 32 means an array of C longs to Xlib, even where those have 64 bits; an Atom is one.
    XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&fullScreen), 1);
    XFlush(display);
    return true;
}

}  // namespace platform
