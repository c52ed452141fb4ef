// Drawing into an X11 window that another program made: a screen-saver daemon's window, a
// settings panel's preview area, or the root window; through OpenGL or as pixels.
//
// Such a window comes with its owner's visual and depth, and a GL context only draws into a
// window of its own visual. So the context is made from the GLX framebuffer configuration
// whose visual is the window's own (double-buffered, with a depth buffer); when the window's
// visual has none, a child window of a visual GL can use covers it and follows its size.
// Pixels go straight into the window (X11PixelImage), which needs a visual of plain RGB; where
// it has another, GL draws instead.
//
// The window has its own X connection, apart from SDL's. A window that is not there when open()
// looks is a failure of open(); one that vanishes after that, while the context is still being
// made included, is reported by poll(). Any other X error ends the process with a message
// (Xlib's handler), since drawing on would only draw nowhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/DisplayBackend.h"

namespace platform {

class X11ForeignWindow {
public:
    enum class Change { Unchanged, Lost, Resized };

    // window 0 names the root window. nullptr with error set when the window is not there or
    // it cannot be drawn the way asked.
    static std::unique_ptr<X11ForeignWindow> open(uint64_t window, Drawing drawing, std::string& error);
    ~X11ForeignWindow();
    X11ForeignWindow(const X11ForeignWindow&) = delete;
    X11ForeignWindow& operator=(const X11ForeignWindow&) = delete;

    bool hasGl() const;
    bool hasPixels() const;
    bool makeCurrent();
    render::PixelTarget pixelTarget() const;
    void present();
    void size(int& width, int& height) const;
    // Takes what happened to the window since the last call; Resized updates size().
    Change poll();

    struct State;

private:
    explicit X11ForeignWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
