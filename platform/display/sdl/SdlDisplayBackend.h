// The display backend over SDL2: one window and one OpenGL context per surface.
//
// Contexts are desktop OpenGL 2.1 (compatibility) where the driver offers it, else OpenGL ES 2;
// a foreign window (preview, screen-saver daemons) always gets GLX, the only way SDL can draw
// into a window it did not create. Presentation waits for the display's refresh on the first
// vsync surface only, so several monitors do not each add a wait to one frame.
#pragma once

#include "platform/display/DisplayBackend.h"

#include <memory>

namespace platform {

struct SdlBackendOptions {
    bool offscreen = false;  // SDL's offscreen driver: no display needed (snapshots, tests)
};

class SdlDisplayBackend : public DisplayBackend {
public:
    explicit SdlDisplayBackend(SdlBackendOptions options = {});
    ~SdlDisplayBackend() override;

    bool open(std::string& error) override;
    void close() override;
    std::vector<DisplayInfo> displays() override;
    int createSurface(const SurfaceRequest& request, std::string& error) override;
    SurfaceInfo surfaceInfo(int surface) override;
    bool makeCurrent(int surface) override;
    void present(int surface) override;
    void show(int surface) override;
    void destroySurface(int surface) override;
    bool pollEvent(InputEvent& event) override;
    void waitEvent(int milliseconds) override;
    void showMessage(const std::string& caption, const std::string& text) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The X11 root window of the default display, 0 when there is no X display.
uint64_t x11RootWindow();
// From now on a window that vanishes under us (its owner closed it) is reported by
// foreignWindowLost instead of ending the process.
void watchForeignWindows();
bool foreignWindowLost();

}  // namespace platform
