// The display backend over SDL2: one window per surface, drawn through an OpenGL context or as
// the window surface's pixels.
//
// Contexts are desktop OpenGL 2.1 (compatibility profile): GLX on X11, EGL under the offscreen
// driver. A window someone else made (preview, screen-saver daemons) is drawn through
// X11ForeignWindow, not through SDL. Presentation waits for the display's refresh on the first
// vsync surface only, so several monitors do not each add a wait to one frame.
#pragma once

#include "platform/display/DisplayBackend.h"

#include <memory>

namespace platform {

struct SdlBackendOptions {
    bool offscreen = false;     // SDL's offscreen driver: no display needed (snapshots, tests)
    bool quitOnSignals = true;  // SIGTERM and SIGINT arrive as Quit; off, they end the process
};

class SdlDisplayBackend final : public DisplayBackend {
public:
    explicit SdlDisplayBackend(SdlBackendOptions options = {});
    ~SdlDisplayBackend() override;

    bool open(std::string& error) override;
    void close() override;
    std::vector<DisplayInfo> displays() override;
    int createSurface(const SurfaceRequest& request, std::string& error) override;
    SurfaceInfo surfaceInfo(int surface) override;
    bool makeCurrent(int surface) override;
    render::PixelTarget pixelTarget(int surface) override;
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

}  // namespace platform
