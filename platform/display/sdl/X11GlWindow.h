// OpenGL drawing into an X11 window that another program made: a screen-saver daemon's window,
// a settings panel's preview area, or the root window.
//
// Such a window comes with its owner's visual and depth, and a GL context only draws into a
// window of its own visual. So the context is made from the GLX framebuffer configuration
// whose visual is the window's own (double-buffered, with a depth buffer); when the window's
// visual has none, a child window of a visual GL can use covers it and follows its size.
//
// The window has its own X connection, apart from SDL's. A window that is not there when open()
// looks is a failure of open(); one that vanishes after that, while the context is still being
// made included, is reported by poll(). Any other X error ends the process with a message
// (Xlib's handler), since drawing on would only draw nowhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class X11GlWindow {
public:
    enum class Change { Unchanged, Lost, Resized };

    // window 0 names the root window. nullptr with error set when the window is not there or
    // no context can be made for it.
    static std::unique_ptr<X11GlWindow> open(uint64_t window, std::string& error);
    ~X11GlWindow();
    X11GlWindow(const X11GlWindow&) = delete;
    X11GlWindow& operator=(const X11GlWindow&) = delete;

    bool makeCurrent();
    void swap();
    void size(int& width, int& height) const;
    // Takes what happened to the window since the last call; Resized updates size().
    Change poll();

    struct State;

private:
    explicit X11GlWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
