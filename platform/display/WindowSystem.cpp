#include "platform/display/WindowSystem.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace platform {

namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool windowSystemReachable(std::string& why) {
    if (named("QT_QPA_PLATFORM") || named("WAYLAND_DISPLAY")) return true;
    if (!named("DISPLAY")) {
        why = "No display is available (DISPLAY is not set).";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        why = "No display is available (the display cannot be opened).";
        return false;
    }
    XCloseDisplay(display);
    return true;
}

}  // namespace platform
