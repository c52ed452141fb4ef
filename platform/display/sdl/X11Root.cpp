// Kept apart: Xlib's macros (None, Status, Bool) clash with ordinary names elsewhere.
#include <X11/Xlib.h>

#include <cstdint>

namespace platform {

uint64_t x11RootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    uint64_t root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

}  // namespace platform
