#include "platform/capture/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <cstring>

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

}  // namespace

bool captureScreen(CapturedScreen& screen) {
    if (onWayland()) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const auto previous = XSetErrorHandler(ignoreError);
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    bool ok = false;
    if (XGetWindowAttributes(display, root, &attributes) && attributes.width > 0 && attributes.height > 0 &&
        static_cast<uint32_t>(attributes.width) <= kMaxSide && static_cast<uint32_t>(attributes.height) <= kMaxSide) {
        XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            screen.width = static_cast<uint32_t>(image->width);
            screen.height = static_cast<uint32_t>(image->height);
            screen.rgb.resize(static_cast<size_t>(screen.width) * screen.height * 3);
            const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                              image->blue_mask == 0xFF && image->byte_order == LSBFirst;
            uint8_t* out = screen.rgb.data();
            for (uint32_t y = 0; y < screen.height; ++y) {
                const auto* row = reinterpret_cast<const uint8_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
                for (uint32_t x = 0; x < screen.width; ++x, out += 3) {
                    if (fast) {
                        out[0] = row[4 * x + 2];
                        out[1] = row[4 * x + 1];
                        out[2] = row[4 * x];
                    } else {
                        const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                        out[0] = channel(pixel, image->red_mask);
                        out[1] = channel(pixel, image->green_mask);
                        out[2] = channel(pixel, image->blue_mask);
                    }
                }
            }
            XDestroyImage(image);
            ok = true;
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok;
}

}  // namespace platform
