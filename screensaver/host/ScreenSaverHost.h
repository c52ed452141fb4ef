// The screen-saver host: runs the program in the mode its command line asks for and calls
// the application's hooks in a fixed order, over any DisplayBackend.
//
// Configuration: onLoadSettings, then onConfigure over the given window.
// Saver modes (full screen, test, preview, embedded): for every render unit onUnitCreated
// and the device's creation; then per unit onUnitSelected, onDeviceCreated, onDeviceReady;
// then frames: onFrame, per unit onUnitSelected and onDrawUnit, then every unit presented;
// at the end per unit onUnitSelected, onDeviceLost (if ready), onDeviceDestroyed (if created).
// Full screen has one render unit per display (a display set to "Leave Black" gets a black
// window instead); the other modes have one.
//
// Ending: full screen ends on a key, a mouse button, the sixth mouse move to a new position or
// the loss of the input focus; test and preview end when their window is closed (Escape closes
// the test window); embedded runs end only when the daemon ends them. A Quit from the system
// ends every mode. The preview's window is looked at when its surface is made (one that is not
// there is an error) and drawn into 500 ms later. A window of others that its owner closes at
// any point after that look, set-up included, ends the run as a close does, without an error.
//
// Errors of the set-up (no display, no OpenGL, a hook that fails) are held and shown when the
// saver ends, as a message captioned with the window title; run still answers 0.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayBackend.h"
#include "platform/registry/Registry.h"
#include "platform/render/RenderDevice.h"
#include "screensaver/host/DisplaySettings.h"
#include "screensaver/host/SaverCommand.h"

namespace screensaver {

// What a preview started without its window says.
inline constexpr const char* kPreviewNeedsWindow = "The preview needs the window to draw in.";

// What the host reports to onWindowMessage: the backend's input, and the host's own
// end-of-resize message.
struct WindowMessage {
    enum class Kind { Key, MouseButton, MouseMove, FocusLost, Close, Quit, Size, EndResize };
    enum class SizeState { Other, Maximized, Restored };
    Kind kind = Kind::Key;
    int surface = -1;
    int x = 0, y = 0;
    SizeState sizeState = SizeState::Other;
    platform::KeyCode key = platform::KeyCode::Other;
};

// A display the host can draw on, offered to onCheckDevice.
struct DeviceCandidate {
    int display = 0;
    const platform::DisplayInfo* info = nullptr;
    bool software = false;
};

// Makes the render device over a surface's GL context (current when called) or its pixels;
// null with a message when it cannot. Without a factory units have no device objects.
using DeviceFactory = std::function<std::unique_ptr<platform::render::RenderDevice>(
    const platform::SurfaceInfo& surface, const platform::render::DeviceSize& size, std::string& error)>;

// The display-settings dialog's implementation; answers true when the user saved.
using DisplayDialogOpener = std::function<bool(class ScreenSaverHost& host, uint64_t parentWindow)>;

class ScreenSaverHost {
public:
    ScreenSaverHost();
    virtual ~ScreenSaverHost();
    ScreenSaverHost(const ScreenSaverHost&) = delete;
    ScreenSaverHost& operator=(const ScreenSaverHost&) = delete;

    // Takes the mode and opens the display (the backend is not owned and must outlive the
    // host). Errors are held and reported by run. Answers 0, or negative on a held error.
    int create(platform::DisplayBackend& backend, const SaverCommand& command, DeviceFactory factory = {});
    // Runs the mode to its end; always 0.
    int run();

    // Hooks, in their slot order.
    virtual int onConfigure(uint64_t parentWindow, bool hasParent);
    virtual void onLoadSettings();
    virtual int onWindowMessage(const WindowMessage& message);
    virtual void onUnitCreated(int index);
    virtual void onUnitSelected(int index);
    virtual bool onCheckDevice(const DeviceCandidate& candidate);
    virtual int onDeviceCreated();
    virtual int onDeviceReady();
    virtual int onFrame();
    virtual int onDrawUnit();
    virtual int onDeviceLost();
    virtual int onDeviceDestroyed();

    // ---- services for the application
    SaverMode mode() const { return command_.mode; }
    bool isSaverMode() const;
    // True when the host draws into a window rather than covering the screens.
    bool drawsIntoWindow() const { return mode() != SaverMode::FullScreen; }
    const std::string& windowTitle() const { return title_; }
    // True when the run ended on an error (reported already): the process should say so.
    bool endedOnError() const { return !error_.empty(); }
    void setWindowTitle(std::string title) { title_ = std::move(title); }

    int unitCount() const { return static_cast<int>(units_.size()); }
    // Frames a second: the command line's, else the display settings'; 0 for the refresh rate.
    int frameRate() const {
        return command_.frameRate > 0 ? command_.frameRate : static_cast<int>(displaySettings_.frameRate);
    }
    // The display a unit covers, the primary (0) for a window (an index into displays());
    // -1 for no such unit.
    int unitDisplay(int unit) const {
        return unit >= 0 && unit < unitCount() ? units_[static_cast<size_t>(unit)].display : -1;
    }
    // The selected unit's device; null when it has none.
    platform::render::RenderDevice* currentDevice() const;
    int currentUnit() const { return current_; }
    void showMainWindow();

    // Client size of the main window (the first unit's drawable).
    bool mainClientSize(int& width, int& height) const;
    // Resize support: the back-buffer size a reset gives a unit, and the reset itself
    // (onDeviceLost, device reset, onDeviceReady) of a unit that is ready; one still being set
    // up gets the surface's size then. A failed reset sets the error.
    void setBackBufferSize(int unit, int width, int height);
    void resetUnit(int unit);
    // Queues a message for onWindowMessage, delivered with the next input.
    void postMessage(const WindowMessage& message);
    // Ends the run and shows this text when it has ended.
    void setError(std::string text);
    const std::string& error() const { return error_; }
    // Ends the run after the current frame.
    void requestEnd() { running_ = false; }

    // Called after all units are drawn, before they are presented; the frame's pixels can
    // be read back there. Answers false to end the run after this frame.
    void setFrameObserver(std::function<bool(ScreenSaverHost&)> observer) { frameObserver_ = std::move(observer); }
    // Full-screen runs draw one offscreen unit of this size instead of covering the displays.
    void setOffscreenSize(int width, int height);

    // ---- display settings, for the settings dialog
    const std::vector<platform::DisplayInfo>& displays() const { return displays_; }
    DisplaySettings& displaySettings() { return displaySettings_; }
    void readDisplaySettings(platform::Hive hive, const platform::RegistryKey& key);
    platform::RegStatus writeDisplaySettings(platform::Hive hive, platform::RegistryKey& key) const;
    // Opens the display-settings dialog; false when none is installed or the user cancelled.
    bool openDisplaySettingsDialog(uint64_t parentWindow);
    void setDisplaySettingsDialog(DisplayDialogOpener dialog) { displayDialog_ = std::move(dialog); }

private:
    struct Unit {
        int display = 0;
        int surface = -1;
        std::unique_ptr<platform::render::RenderDevice> device;
        bool created = false;
        bool ready = false;
        int backBufferWidth = 0, backBufferHeight = 0;
    };

    void runConfiguration();
    void runSaver();
    bool setUpUnits();
    bool createUnitDevice(Unit& unit, int index);
    void tearDownUnits();
    void selectUnit(int index);
    void bindPixels(Unit& unit);
    bool processMessages();
    void drawFrame();
    void waitBeforePreview();
    void planUnits();
    platform::SurfaceRequest requestFor(const Unit& unit) const;
    int defaultWindowMessage(const WindowMessage& message);

    platform::DisplayBackend* backend_ = nullptr;
    SaverCommand command_;
    DeviceFactory factory_;
    DisplayDialogOpener displayDialog_;
    std::function<bool(ScreenSaverHost&)> frameObserver_;
    std::string title_ = "Screen Saver";
    std::string error_;
    std::vector<platform::DisplayInfo> displays_;
    std::vector<bool> accepted_;
    DisplaySettings displaySettings_;
    std::vector<Unit> units_;
    std::vector<int> blackDisplays_;  // displays left black, and their surfaces once made
    std::vector<int> blackSurfaces_;
    std::deque<WindowMessage> posted_;
    int current_ = -1;
    int offscreenWidth_ = 0, offscreenHeight_ = 0;
    bool displayOpen_ = false;
    bool running_ = false;
    bool mainShown_ = false;
    int mouseMoves_ = 0;
    bool mouseKnown_ = false;
    int lastMouseX_ = 0, lastMouseY_ = 0;
};

}  // namespace screensaver
