#include "platform/capture/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

constexpr uint32_t kMaxSide = 16384;

uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long v = (pixel & mask) >> shift;
    return bits >= 8 ? static_cast<uint8_t>(v >> (bits - 8)) : static_cast<uint8_t>(v * 255 / ((1ul << bits) - 1));
}

bool onWayland() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") != nullptr || (type != nullptr && std::strcmp(type, "wayland") == 0);
}

// X errors (a vanished window, a refused request) must not end the process.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// The screenshot a screen-saver daemon took of the desktop before it covered it: XScreenSaver
// keeps it as a pixmap named by the _SCREENSAVER_SCREENSHOT property of the window it hands
// the saver (where its xscreensaver-getimage helper finds it too). 0 when there is none.
Drawable daemonScreenshot(Display* display, const char* windowName) {
    char* end = nullptr;
    const unsigned long window = std::strtoul(windowName, &end, 0);
    if (window == 0 || end == windowName || *end != '\0') return 0;
    const Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", True);
    if (property == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Drawable pixmap = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1)
        pixmap = static_cast<Drawable>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pixmap;
}

// A pixmap has no visual, so its image comes without colour masks: they are those of the
// screen's TrueColor visual of the same depth.
void fillMissingMasks(Display* display, XImage* image, unsigned depth) {
    if (image->red_mask != 0 || image->green_mask != 0 || image->blue_mask != 0) return;
    XVisualInfo visual{};
    if (!XMatchVisualInfo(display, DefaultScreen(display), static_cast<int>(depth), TrueColor, &visual)) return;
    image->red_mask = visual.red_mask;
    image->green_mask = visual.green_mask;
    image->blue_mask = visual.blue_mask;
}

void convert(const XImage* image, CapturedScreen& screen) {
    screen.width = static_cast<uint32_t>(image->width);
    screen.height = static_cast<uint32_t>(image->height);
    screen.rgb.resize(static_cast<size_t>(screen.width) * screen.height * 3);
    const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                      image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    uint8_t* out = screen.rgb.data();
    for (uint32_t y = 0; y < screen.height; ++y) {
        const auto* row =
            reinterpret_cast<const uint8_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
        for (uint32_t x = 0; x < screen.width; ++x, out += 3) {
            if (fast) {
                out[0] = row[4 * x + 2];
                out[1] = row[4 * x + 1];
                out[2] = row[4 * x];
            } else {
                const unsigned long pixel =
                    XGetPixel(const_cast<XImage*>(image), static_cast<int>(x), static_cast<int>(y));
                out[0] = channel(pixel, image->red_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->blue_mask);
            }
        }
    }
}

// Where the daemon's window lies on the root: a daemon gives each monitor a window of its
// own, over a screenshot of them all. Empty when the window cannot be asked.
ScreenArea windowArea(Display* display, const char* windowName) {
    const unsigned long window = std::strtoul(windowName, nullptr, 0);
    XWindowAttributes attributes{};
    Window child = 0;
    ScreenArea area;
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, attributes.root, 0, 0, &area.x, &area.y, &child))
        return {};
    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}

bool readDrawable(Display* display, Drawable drawable, const ScreenArea& area, CapturedScreen& screen) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth) || width == 0 ||
        height == 0 || width > kMaxSide || height > kMaxSide)
        return false;
    int left = 0, top = 0, right = static_cast<int>(width), bottom = static_cast<int>(height);
    if (!area.empty()) {
        left = std::max(left, area.x);
        top = std::max(top, area.y);
        right = std::min(right, area.x + area.width);
        bottom = std::min(bottom, area.y + area.height);
        if (right <= left || bottom <= top) return false;
    }
    XImage* image = XGetImage(display, drawable, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    fillMissingMasks(display, image, depth);
    convert(image, screen);
    XDestroyImage(image);
    return true;
}

}  // namespace

bool captureScreen(CapturedScreen& screen, const ScreenArea& area) {
    if (onWayland()) {
        static std::once_flag told;
        std::call_once(told, [] {
            std::fputs(
                "rillmere: the desktop cannot be captured under Wayland; the show starts from its first "
                "picture.\n",
                stderr);
        });
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const auto previous = XSetErrorHandler(ignoreError);
    // Under a daemon the root is already covered by the daemon's black window.
    const char* daemonWindow = std::getenv("XSCREENSAVER_WINDOW");
    const bool underDaemon = daemonWindow != nullptr && *daemonWindow != '\0';
    const Window root = area.screen >= 0 && area.screen < ScreenCount(display) ? RootWindow(display, area.screen)
                                                                               : DefaultRootWindow(display);
    const Drawable source = underDaemon ? daemonScreenshot(display, daemonWindow) : root;
    const ScreenArea part = area.empty() && underDaemon && source != 0 ? windowArea(display, daemonWindow) : area;
    const bool ok = source != 0 && readDrawable(display, source, part, screen);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok;
}

}  // namespace platform
