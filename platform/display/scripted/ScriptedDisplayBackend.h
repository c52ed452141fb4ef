// A display backend for tests: a chosen set of monitors, surfaces without GL (those asking for
// pixels get a buffer of their size, kept after presents for a look), input fed from
// a script at chosen frames, and a record of everything the host asked for (surfaces, shows,
// presents, messages). A frame is counted whenever a surface receives its next present, so
// input scheduled "after frame n" arrives once n frames have been presented.
//
// As a guard against a host that never ends, a Quit arrives after `quitAfterFrames` frames.
#pragma once

#include "platform/display/DisplayBackend.h"

#include <deque>

namespace platform {

class ScriptedDisplayBackend final : public DisplayBackend {
public:
    struct ScriptedInput {
        int afterFrames = 0;
        InputEvent event;
    };
    struct Surface {
        SurfaceRequest request;
        bool alive = true;
        bool shown = false;
        int presents = 0;
        std::vector<uint32_t> pixels;  // Drawing::Pixels surfaces only, width x height
    };

    explicit ScriptedDisplayBackend(std::vector<DisplayInfo> displays);

    void script(std::vector<ScriptedInput> inputs);
    // The next open() fails with this message (empty: succeeds).
    void failOpenWith(std::string message) { openError_ = std::move(message); }
    // Surfaces from this creation on (0-based count) fail.
    void failSurfacesFrom(int count) { failFrom_ = count; }
    // Changes what surfaceInfo reports for a surface's size (a resized window).
    void setSurfaceSize(int surface, int width, int height);

    int frames() const { return frames_; }
    int quitAfterFrames = 1000;
    const std::vector<Surface>& surfaces() const { return surfaces_; }
    const std::vector<std::string>& messages() const { return messages_; }
    int current() const { return current_; }
    bool isOpen() const { return open_; }

    bool open(std::string& error) override;
    void close() override;
    std::vector<DisplayInfo> displays() override { return displays_; }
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
    bool valid(int surface) const;

    std::vector<DisplayInfo> displays_;
    std::deque<ScriptedInput> inputs_;
    std::vector<Surface> surfaces_;
    std::vector<SurfaceInfo> infos_;
    std::vector<std::string> messages_;
    std::string openError_;
    int failFrom_ = -1;
    int frames_ = 0;
    int current_ = -1;
    bool open_ = false;
    bool quitSent_ = false;
};

}  // namespace platform
