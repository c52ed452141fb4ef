// A GL context of its own with a drawable of a fixed size, for drawing without a window on
// screen: tests, benchmarks and snapshots (SDL's "offscreen" video driver draws through
// EGL with no display at all; under a display the window simply stays hidden).
#pragma once

#include <memory>

namespace platform::render {

class OffscreenContext {
public:
    // Null when no GL 2.1 context can be had; the reason goes to the error output.
    static std::unique_ptr<OffscreenContext> create(int width, int height);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    void makeCurrent();
    void present();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    OffscreenContext() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace platform::render
