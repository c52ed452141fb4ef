// The X11 side of drawing into windows of others. Kept apart: Xlib's macros (None, Status,
// Bool) clash with ordinary names elsewhere.
#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>

namespace platform {

namespace {

// Xlib's error handler is one per process; ours only takes the errors a vanished window
// causes and passes every other one on.
std::atomic<bool> windowLost{false};
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

int onXError(Display* display, XErrorEvent* event) {
    if (event->error_code == BadWindow || event->error_code == BadDrawable) {
        windowLost = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

}  // namespace

uint64_t x11RootWindow() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    uint64_t root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

void watchForeignWindows() {
    if (!handlerInstalled) {
        previousHandler = XSetErrorHandler(onXError);
        handlerInstalled = true;
    }
}

bool foreignWindowLost() { return windowLost.exchange(false); }

}  // namespace platform
