/*
 * Settles from environment variables whether a window system can be reached, and opens the X
 * display as a trial only when they leave the question to DISPLAY.
 */
#include "platform/display/WindowSystem.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace platform {

bool environmentNames(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool windowSystemReachable(std::string& why) {
    if (environmentNames("QT_QPA_PLATFORM") || environmentNames("WAYLAND_DISPLAY")) return true;
    if (!environmentNames("DISPLAY")) {
        why = kNoDisplayNamed;
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        why = kDisplayNotOpened;
        return false;
    }
    // The connection served only as the trial; kept open, it would leak.
    XCloseDisplay(display);
    return true;
}

}  // namespace platform
