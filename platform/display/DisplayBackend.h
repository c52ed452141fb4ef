// The screen saver's view of the display system: monitors, windows drawn through a GL context
// or as plain pixels, presentation and input. The host drives everything through this table of operations, so
// the same host runs over SDL (real screens, a foreign X11 window, SDL's offscreen driver)
// and over the scripted backend of the tests.
//
// Surfaces are numbered by the backend (0, 1, ...); a number is never reused in one run.
// A surface made with a GL context has it current right after creation; makeCurrent switches
// between surfaces before drawing each one. A pixel surface instead lends its memory
// (pixelTarget) for each frame, which present then shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/PixelTarget.h"

namespace platform {

// Pixel formats of a full-screen mode, numbered as the stored "Format" values are.
enum class ModeFormat : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    ModeFormat format = ModeFormat::Unknown;
    int refreshRate = 0;
};

struct DisplayInfo {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // desktop bounds
    std::vector<DisplayMode> modes;           // full-screen modes offered, may be empty
    int otherScreen = -1;                     // its X screen, when not the display's default one
};

enum class SurfaceKind {
    FullScreen,  // one display, topmost, borderless; desktop mode unless a mode is given
    Black,       // full screen on one display, filled black once, no GL context
    TestWindow,  // an ordinary resizable window
    Foreign,     // drawn into an existing window of someone else (preview, daemons)
    Offscreen,   // no visible window at all (snapshots)
};

// How a surface is drawn. A software GL driver is much slower at this scene than the saver's
// own CPU renderer, so Best takes GL only where the driver draws on a graphics processor.
enum class Drawing {
    Best,
    Gl,      // a GL context, whatever draws it
    Pixels,  // no GL: frames are drawn on the CPU into the surface's pixels
};

struct SurfaceRequest {
    SurfaceKind kind = SurfaceKind::TestWindow;
    int display = 0;             // FullScreen, Black
    DisplayMode mode;            // FullScreen: width 0 keeps the desktop mode
    uint64_t foreignWindow = 0;  // Foreign: the window's id; 0 names the root window
    int width = 0, height = 0;   // TestWindow, Offscreen
    std::string title;
    Drawing drawing = Drawing::Best;
    bool hidden = false;  // shown later by show()
    bool vsync = true;    // present on the display's refresh
    int frameRate = 0;    // with vsync: presents a second instead of the refresh rate; 0: the refresh
};

struct SurfaceInfo {
    bool hasGl = false;
    bool hasPixels = false;     // drawn through pixelTarget
    int width = 0, height = 0;  // drawable size in pixels
};

enum class InputKind {
    None,
    Key,  // code: the key
    MouseButton,
    MouseMove,  // x, y: desktop coordinates
    FocusLost,  // the saver as a whole lost the input focus
    Close,      // the user or the system asked the window to close
    Maximized,  // the window became maximised
    Restored,   // the window came back from maximised or minimised
    Resized,    // the window got a new size (width, height); the user finished resizing
    Quit,       // the process is asked to end (SIGTERM, session end)
};

// Key codes the host needs to tell apart; everything else is Other.
enum class KeyCode { Other, Escape };

struct InputEvent {
    InputKind kind = InputKind::None;
    int surface = -1;
    int x = 0, y = 0;
    int width = 0, height = 0;
    KeyCode key = KeyCode::Other;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    // Starts the video system. False with a message when there is no display to use.
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;

    virtual std::vector<DisplayInfo> displays() = 0;

    // Creates a surface; -1 with a message when it cannot be made.
    virtual int createSurface(const SurfaceRequest& request, std::string& error) = 0;
    virtual SurfaceInfo surfaceInfo(int surface) = 0;
    virtual bool makeCurrent(int surface) = 0;
    // A pixel surface's memory for the next frame, valid until present or a resize; empty
    // (null pixels) for a surface without pixels.
    virtual render::PixelTarget pixelTarget(int surface) = 0;
    virtual void present(int surface) = 0;
    virtual void show(int surface) = 0;
    virtual void destroySurface(int surface) = 0;

    // Next pending input, false when there is none.
    virtual bool pollEvent(InputEvent& event) = 0;
    // Sleeps until input arrives or the time passes.
    virtual void waitEvent(int milliseconds) = 0;

    // A message to the user: on the error output, and in a box when the display can show one.
    virtual void showMessage(const std::string& caption, const std::string& text) = 0;
};

}  // namespace platform
