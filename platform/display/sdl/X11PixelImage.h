// A window's pixels in our memory, put on the window once a frame is drawn: through shared
// memory (MIT-SHM) when the X server is on this machine, else sent with the request.
//
// Only windows whose visual holds 0x00RRGGBB pixels directly (TrueColor, 24 bits deep, 32 bits
// a pixel) are taken: the frame is then the image, with no conversion. With shared memory there
// are two images, and target() changes with each put(): the server copies one onto the window
// while the next frame is drawn into the other, which put() hands out once the server is done
// with it. Without, put() waits until the server has the pixels.
#pragma once

#include <memory>

#include "platform/render/PixelTarget.h"

// Xlib's types, without its macros.
typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace platform {

class X11PixelImage {
public:
    // null when the window's visual is not of the kind above or no image can be made.
    static std::unique_ptr<X11PixelImage> create(Display* display, XID window, int width, int height);
    ~X11PixelImage();
    X11PixelImage(const X11PixelImage&) = delete;
    X11PixelImage& operator=(const X11PixelImage&) = delete;

    render::PixelTarget target() const;
    void put();

    struct State;

private:
    explicit X11PixelImage(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
