// The screen saver's application object: the host's hooks filled in with the water scenes,
// one per render unit, the shared light, the music start and the resize handling of the
// test window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "screensaver/app/ConfigureDialog.h"
#include "screensaver/app/FrameTimer.h"
#include "screensaver/host/ScreenSaverHost.h"
#include "screensaver/scene/LightState.h"
#include "screensaver/scene/WaterScene.h"

namespace source {
class config;
}

namespace screensaver {

inline constexpr const char* kWindowTitle = "Rillmere Screensaver";
inline constexpr int kUnitTableSize = 10;
// A frame that came more than one and a half periods after the one before it missed its
// turn: periods of the frame rate, or of a 60 Hz refresh when none is chosen.
inline constexpr double lateFrameSeconds(int frameRate) { return 1.5 / (frameRate > 0 ? frameRate : 60); }

struct SceneSaverOptions {
    bool music = true;              // start the music when a device is created
    bool captureDesktop = true;     // false: scenes start without the desktop
    bool preview = false;           // scenes show the preview pictures whatever the mode
    std::optional<uint32_t> seed;   // seeds the generator in place of the time, before the picture list too
    ConfigureDialog configure;      // the settings dialog; none: configuration is not built in
    bool waitForPictures = false;   // each frame waits for the picture on its way (a simulated clock)
    bool previewShowsList = false;  // the preview shows the picture list, the built-in pictures when it is empty
};

class SceneSaver : public ScreenSaverHost {
public:
    SceneSaver(source::config& settings, FrameTimer& timer, SceneSaverOptions options = {});
    ~SceneSaver() override;

    int onConfigure(uint64_t parentWindow, bool hasParent) override;
    void onLoadSettings() override;
    int onWindowMessage(const WindowMessage& message) override;
    void onUnitCreated(int index) override;
    void onUnitSelected(int index) override;
    bool onCheckDevice(const DeviceCandidate& candidate) override;
    int onDeviceCreated() override;
    int onDeviceReady() override;
    int onFrame() override;
    int onDrawUnit() override;
    int onDeviceLost() override;
    int onDeviceDestroyed() override;

    // False when configuration was asked for but no settings dialog was handed in.
    bool configurationAvailable() const { return configurationAvailable_; }
    uint32_t frameCounter() const { return frameCounter_; }
    // Frames after the first two (set-up and the first picture's upload) that were late.
    uint32_t lateFrames() const { return lateFrames_; }
    const LightState& light() const { return light_; }
    WaterScene* scene(int index) const;

private:
    struct UnitEntry {
        std::unique_ptr<WaterScene> scene;
    };

    void handleResize(const WindowMessage& message);
    bool showsBuiltInPictures() const;
    // How the unit's scene takes its desktop.
    ScreenCaptureFn desktopCapture(int unit) const;
    platform::RegStatus writeDisplaySettingsToRegistry();
    // Seeds with options_.seed or else the time in seconds, and discards the first value.
    void seedGenerator() const;
    WaterScene* currentScene() const { return current_ ? current_->scene.get() : nullptr; }

    source::config& settings_;
    FrameTimer& timer_;
    SceneSaverOptions options_;
    std::array<UnitEntry, kUnitTableSize> units_;
    UnitEntry* current_ = nullptr;
    LightState light_;
    uint32_t frameCounter_ = 0;
    uint32_t lateFrames_ = 0;
    bool configurationAvailable_ = true;
    // Resize handling of the test window.
    bool maximized_ = false;
    int lastWidth_ = 0, lastHeight_ = 0;
};

}  // namespace screensaver
