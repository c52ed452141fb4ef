// The SDL backend's operations in the order a run uses them. A window another program made is
// drawn through X11ForeignWindow.cpp, beside this file; this file only routes such surfaces there.
//
// Index of this file:
//   helpers        environment, the per-surface Window record, mode formats, GL attributes,
//                  mode search, refresh period and present pacing
//   open, close    the video subsystem, refusing drivers that show nothing; displays()
//   surfaces       createWindow, the GL or pixel surface of a window of ours, createSurface
//                  (own window, foreign window or offscreen), surfaceInfo, makeCurrent,
//                  pixelTarget, present, show, destroySurface
//   input          pollEvent (SDL events and foreign-window events as InputEvents), waitEvent
//   messages       showMessage
#include "platform/display/sdl/SdlDisplayBackend.h"

#include "platform/display/WindowSystem.h"

#include "platform/display/sdl/SdlX11Window.h"
#include "platform/display/sdl/SoftwareGl.h"
#include "platform/display/sdl/X11ForeignWindow.h"
#include "platform/display/sdl/X11ScreenCover.h"

#include <SDL.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace platform {

namespace {

// TESSALY_RENDERER=gl or cpu settles what Best leaves to the driver (for comparing the two).
Drawing drawingFor(const SurfaceRequest& request) {
    const char* value = std::getenv("TESSALY_RENDERER");
    if (request.drawing != Drawing::Best || value == nullptr) return request.drawing;
    if (std::strcmp(value, "gl") == 0) return Drawing::Gl;
    if (std::strcmp(value, "cpu") == 0) return Drawing::Pixels;
    return Drawing::Best;
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool pixels = false;                        // drawn through the window's surface instead of a context
    std::unique_ptr<X11ForeignWindow> foreign;  // instead of window and context
    std::unique_ptr<X11ScreenCover> cover;      // the window foreign draws into, on another X screen
    bool fullScreen = false;
    bool offscreen = false;
    // The driver would not wait for the refresh: presents are paced to it here instead.
    bool paced = false;
    std::chrono::steady_clock::duration refresh{};
    std::chrono::steady_clock::time_point nextPresent{};
};

ModeFormat modeFormat(Uint32 sdlFormat) {
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB888: return ModeFormat::X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return ModeFormat::A8R8G8B8;
    case SDL_PIXELFORMAT_RGB24: return ModeFormat::R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return ModeFormat::R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return ModeFormat::X1R5G5B5;
    default: return ModeFormat::Unknown;
    }
}

// OpenGL 2.1 with the compatibility profile: what the render device is written for. No
// depth buffer: the scene never tests depth, and one keeps the software renderer off its
// fast rasteriser besides costing a clear a frame.
void setContextAttributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The full-screen mode closest to the one asked for, on that display.
bool findMode(int display, const DisplayMode& wanted, SDL_DisplayMode& found) {
    SDL_DisplayMode target{};
    target.w = wanted.width;
    target.h = wanted.height;
    target.refresh_rate = wanted.refreshRate;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == wanted.width && mode.h == wanted.height &&
            (wanted.format == ModeFormat::Unknown || modeFormat(mode.format) == wanted.format)) {
            found = mode;
            return true;
        }
    }
    return SDL_GetClosestDisplayMode(display, &target, &found) != nullptr;
}

std::chrono::steady_clock::duration refreshPeriod(int display) {
    SDL_DisplayMode mode;
    int hz = SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) / hz;
}

// The period presents are paced to: the frame rate asked for, else the display's refresh.
std::chrono::steady_clock::duration presentPeriod(const SurfaceRequest& request, int display) {
    if (request.frameRate <= 0) return refreshPeriod(display);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) / request.frameRate;
}

// Waits out the rest of the refresh period, as a vsync present would.
void pace(Window& win) {
    auto now = std::chrono::steady_clock::now();
    if (win.nextPresent > now) std::this_thread::sleep_until(win.nextPresent);
    win.nextPresent = std::max(win.nextPresent, now) + win.refresh;
}

// SDL's Wayland driver has crashed in its start on some compositors: the saver then says so
// in one line instead of dying of a segmentation fault.
void onCrashInVideoStart(int) {
    static const char text[] =
        "rillmere: the display system's video driver crashed while starting; with an X server (DISPLAY, "
        "Xwayland) the saver draws there.\n";
    if (write(STDERR_FILENO, text, sizeof text - 1) < 0) _exit(1);
    _exit(1);
}

// Starts SDL's video, with a crash in the driver's start told as above.
int startVideo() {
    using SignalAction = struct sigaction;
    SignalAction guard{}, previous{};
    guard.sa_handler = onCrashInVideoStart;
    sigemptyset(&guard.sa_mask);
    sigaction(SIGSEGV, &guard, &previous);
    const int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    sigaction(SIGSEGV, &previous, nullptr);
    return result;
}

// X11 wherever an X server is named, Xwayland included: SDL would otherwise take its Wayland
// driver there. Native Wayland goes without libdecor, whose start crashes SDL 2.26 on a
// compositor without decorations. SDL_VIDEODRIVER still decides when it is set.
void chooseVideoDriver() {
    if (environmentNames("SDL_VIDEODRIVER")) return;
    if (environmentNames("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
}

void destroyWindow(Window& win) {
    if (win.context) {
        SDL_GL_MakeCurrent(win.window, nullptr);
        SDL_GL_DeleteContext(win.context);
    }
    if (win.window) SDL_DestroyWindow(win.window);
    win.foreign.reset();
    win.cover.reset();
}

}  // namespace

struct SdlDisplayBackend::State {
    SdlBackendOptions options;
    bool open = false;
    bool vsyncTaken = false;
    // Whether the GL driver draws on the CPU, once a context of ours has told.
    std::optional<bool> softwareGl;

    bool makeOwnSurface(const SurfaceRequest& request, Window& win, std::string& error);
    bool makeGlSurface(const SurfaceRequest& request, Window& win, std::string& error);
    bool makePixelSurface(const SurfaceRequest& request, Window& win, std::string& error);
    bool makeForeignSurface(const SurfaceRequest& request, uint64_t window, Window& win, std::string& error);
    bool makeCoverSurface(const SurfaceRequest& request, int screen, Window& win, std::string& error);
    std::vector<Window> windows;

    // The surface's window; null for a number the backend never gave out.
    Window* window(int surface) {
        return surface >= 0 && surface < static_cast<int>(windows.size()) ? &windows[surface] : nullptr;
    }
    int surfaceOf(Uint32 windowId) const {
        SDL_Window* w = SDL_GetWindowFromID(windowId);
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i].window && windows[i].window == w) return static_cast<int>(i);
        return -1;
    }
    bool ours(SDL_Window* w) const {
        for (const Window& win : windows)
            if (win.window && win.window == w) return true;
        return false;
    }
};

SdlDisplayBackend::SdlDisplayBackend(SdlBackendOptions options) : state_(std::make_unique<State>()) {
    state_->options = options;
}

SdlDisplayBackend::~SdlDisplayBackend() { close(); }

bool SdlDisplayBackend::open(std::string& error) {
    if (state_->open) return true;
    if (state_->options.offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else if (!environmentNames("DISPLAY") && !environmentNames("WAYLAND_DISPLAY") &&
               !environmentNames("SDL_VIDEODRIVER")) {
        error = kNoDisplayNamed;
        return false;
    } else {
        chooseVideoDriver();
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, state_->options.quitOnSignals ? "0" : "1");
    // A screen saver leaves the system's display power saving (and a daemon's timers) alone.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A window drawn as pixels goes to the server as an image (shared memory under X11), as a
    // window of others does. Left to itself SDL would upload each frame into a GL texture,
    // which on a software GL driver costs as much again as drawing the frame. The offscreen
    // driver keeps SDL's default: with the hint off there, a second window's GL context compiles
    // no shader (SDL 2.26), and nothing is shown there anyway.
    const char* namedDriver = std::getenv("SDL_VIDEODRIVER");
    const bool offscreenDriver = state_->options.offscreen ||
                                 (namedDriver && std::string_view(namedDriver) == "offscreen");
    if (!offscreenDriver) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An X server named but not there: the Wayland compositor may still be.
    bool started = startVideo() == 0;
    if (!started && !state_->options.offscreen && !environmentNames("SDL_VIDEODRIVER") &&
        environmentNames("WAYLAND_DISPLAY") && environmentNames("DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        started = startVideo() == 0;
    }
    if (!started) {
        error = std::string("No display is available (") + SDL_GetError() + ").";
        return false;
    }
    // SDL falls back to drivers that show nothing: a saver drawn there runs unseen for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!state_->options.offscreen && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !environmentNames("SDL_VIDEODRIVER")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = kDisplayNotOpened;
        return false;
    }
    state_->open = true;
    return true;
}

void SdlDisplayBackend::close() {
    if (!state_->open) return;
    for (size_t i = 0; i < state_->windows.size(); ++i) destroySurface(static_cast<int>(i));
    state_->windows.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state_->open = false;
}

std::vector<DisplayInfo> SdlDisplayBackend::displays() {
    std::vector<DisplayInfo> list;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        DisplayInfo info;
        const char* name = SDL_GetDisplayName(i);
        info.name = name ? name : "";
        if (videoDriverIsX11()) info.otherScreen = otherScreenOfDisplay(i);
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0) {
            info.x = bounds.x;
            info.y = bounds.y;
            info.width = bounds.w;
            info.height = bounds.h;
        }
        int modes = SDL_GetNumDisplayModes(i);
        for (int m = 0; m < modes; ++m) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(i, m, &mode) == 0)
                info.modes.push_back(DisplayMode{mode.w, mode.h, modeFormat(mode.format), mode.refresh_rate});
        }
        list.push_back(std::move(info));
    }
    return list;
}

namespace {

SDL_Window* createWindow(const SurfaceRequest& request, bool gl, std::string& error) {
    Uint32 flags = gl ? SDL_WINDOW_OPENGL : 0;
    if (request.hidden) flags |= SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = request.width, h = request.height;
    SDL_DisplayMode mode{};
    bool modeSwitch = false, markState = false;
    switch (request.kind) {
    case SurfaceKind::FullScreen:
    case SurfaceKind::Black: {
        SDL_Rect bounds{0, 0, 1024, 768};
        SDL_GetDisplayBounds(request.display, &bounds);
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
        flags |= SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_BORDERLESS;
        modeSwitch = request.kind == SurfaceKind::FullScreen && request.mode.width > 0 &&
                     findMode(request.display, request.mode, mode);
        // The desktop's mode needs no switch where the window can carry the state itself.
        // It is made hidden so that the state is there when it is first mapped.
        markState = !modeSwitch && videoDriverIsX11();
        flags |= markState ? SDL_WINDOW_HIDDEN : modeSwitch ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        break;
    }
    case SurfaceKind::TestWindow: flags |= SDL_WINDOW_RESIZABLE; break;
    case SurfaceKind::Offscreen: flags |= SDL_WINDOW_HIDDEN; break;
    case SurfaceKind::Foreign: break;
    }
    SDL_Window* window = SDL_CreateWindow(request.title.c_str(), x, y, w, h, flags);
    if (window && modeSwitch) SDL_SetWindowDisplayMode(window, &mode);
    if (window && markState) {
        if (!markFullScreen(window)) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        if (!request.hidden) SDL_ShowWindow(window);
    }
    if (!window) error = std::string("The window could not be created (") + SDL_GetError() + ").";
    return window;
}

}  // namespace

// A GL context on a window of ours; false with error set (and nothing left) when none is made.
bool SdlDisplayBackend::State::makeGlSurface(const SurfaceRequest& request, Window& win, std::string& error) {
    setContextAttributes();
    win.window = createWindow(request, true, error);
    if (!win.window) return false;
    win.context = SDL_GL_CreateContext(win.window);
    if (!win.context) {
        error = std::string("No usable OpenGL driver (") + SDL_GetError() + ").";
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        return false;
    }
    if (!softwareGl) softwareGl = currentContextIsSoftware(SDL_GL_GetProcAddress);
    const bool vsync = request.vsync && !vsyncTaken;
    // A frame rate of its own is paced here on top of the swap's wait for the refresh.
    if ((SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 || request.frameRate > 0) && vsync) {
        win.paced = true;
        win.refresh = presentPeriod(request, std::max(SDL_GetWindowDisplayIndex(win.window), 0));
    }
    vsyncTaken = vsyncTaken || vsync;
    return true;
}

// A window of ours drawn as pixels: its surface is presented without waiting for the refresh,
// so presents are paced to it. Under X11 the pixels go through an image of our own where the
// window's visual allows, else through SDL's surface.
bool SdlDisplayBackend::State::makePixelSurface(const SurfaceRequest& request, Window& win, std::string& error) {
    win.window = createWindow(request, false, error);
    if (!win.window) return false;
    if (const uint64_t id = videoDriverIsX11() ? x11WindowOf(win.window) : 0) {
        std::string notDrawable;
        win.foreign = X11ForeignWindow::open(id, Drawing::Pixels, notDrawable);
        if (win.foreign && !win.foreign->hasPixels()) win.foreign.reset();
    }
    if (!win.foreign && !SDL_GetWindowSurface(win.window)) {
        error = std::string("The window has no pixels to draw into (") + SDL_GetError() + ").";
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        return false;
    }
    win.pixels = true;
    win.paced = request.vsync && !vsyncTaken;
    win.refresh = presentPeriod(request, std::max(SDL_GetWindowDisplayIndex(win.window), 0));
    vsyncTaken = vsyncTaken || win.paced;
    return true;
}

// Best learns from the first context whether the driver is software; from then on it goes
// straight to pixels there.
bool SdlDisplayBackend::State::makeOwnSurface(const SurfaceRequest& request, Window& win, std::string& error) {
    const Drawing drawing = drawingFor(request);
    if (drawing == Drawing::Pixels || (drawing == Drawing::Best && softwareGl == true))
        return makePixelSurface(request, win, error);
    const bool vsyncTakenBefore = vsyncTaken;
    if (!makeGlSurface(request, win, error)) return false;
    if (drawing != Drawing::Best || !*softwareGl) return true;
    destroyWindow(win);
    win = Window{};
    vsyncTaken = vsyncTakenBefore;
    return makePixelSurface(request, win, error);
}

// Drawing into an X11 window not made through SDL.
bool SdlDisplayBackend::State::makeForeignSurface(const SurfaceRequest& request, uint64_t window, Window& win,
                                                  std::string& error) {
    win.foreign = X11ForeignWindow::open(window, drawingFor(request), error);
    if (!win.foreign) return false;
    // No swap interval is asked of GLX here: presents are paced to the refresh instead.
    win.paced = request.vsync && !vsyncTaken;
    win.refresh = presentPeriod(request, request.kind == SurfaceKind::Foreign ? 0 : request.display);
    vsyncTaken = vsyncTaken || win.paced;
    return true;
}

// A full-screen or black surface on an X screen SDL does not draw on.
bool SdlDisplayBackend::State::makeCoverSurface(const SurfaceRequest& request, int screen, Window& win,
                                                std::string& error) {
    win.cover = X11ScreenCover::create(screen, request.title, error);
    if (!win.cover) return false;
    if (request.kind == SurfaceKind::FullScreen && !makeForeignSurface(request, win.cover->window(), win, error)) {
        win.cover.reset();
        return false;
    }
    // A scene's window is mapped with its first frame, once the desktop under it has been read.
    if (request.kind == SurfaceKind::Black && !request.hidden) win.cover->show();
    return true;
}

int SdlDisplayBackend::createSurface(const SurfaceRequest& request, std::string& error) {
    if (!state_->open) {
        error = "The display is not open.";
        return -1;
    }
    const bool x11 = videoDriverIsX11();
    const bool covers = request.kind == SurfaceKind::FullScreen || request.kind == SurfaceKind::Black;
    const int otherScreen = covers && x11 ? otherScreenOfDisplay(request.display) : -1;
    Window win;
    if (request.kind == SurfaceKind::Foreign) {
        if (!x11) {
            error = "Drawing into another window needs an X11 display.";
            return -1;
        }
        if (!state_->makeForeignSurface(request, request.foreignWindow, win, error)) return -1;
    } else if (otherScreen >= 0) {
        if (!state_->makeCoverSurface(request, otherScreen, win, error)) return -1;
    } else if (request.kind == SurfaceKind::Black) {
        win.window = createWindow(request, false, error);
        if (!win.window) return -1;
        if (SDL_Surface* pixels = SDL_GetWindowSurface(win.window)) {
            SDL_FillRect(pixels, nullptr, SDL_MapRGB(pixels->format, 0, 0, 0));
            SDL_UpdateWindowSurface(win.window);
        }
    } else if (!state_->makeOwnSurface(request, win, error)) {
        return -1;
    }
    win.fullScreen = request.kind == SurfaceKind::FullScreen;
    win.offscreen = request.kind == SurfaceKind::Offscreen;
    if (request.kind == SurfaceKind::FullScreen || request.kind == SurfaceKind::Black) SDL_ShowCursor(SDL_DISABLE);
    state_->windows.push_back(std::move(win));
    return static_cast<int>(state_->windows.size()) - 1;
}

SurfaceInfo SdlDisplayBackend::surfaceInfo(int surface) {
    SurfaceInfo info;
    const Window* found = state_->window(surface);
    if (!found) return info;
    const Window& win = *found;
    if (win.foreign) {
        info.hasGl = win.foreign->hasGl();
        info.hasPixels = win.foreign->hasPixels();
        win.foreign->size(info.width, info.height);
        return info;
    }
    if (!win.window) return info;
    info.hasGl = win.context != nullptr;
    info.hasPixels = win.pixels;
    if (win.context)
        SDL_GL_GetDrawableSize(win.window, &info.width, &info.height);
    else
        SDL_GetWindowSize(win.window, &info.width, &info.height);
    return info;
}

bool SdlDisplayBackend::makeCurrent(int surface) {
    const Window* found = state_->window(surface);
    if (!found) return false;
    const Window& win = *found;
    if (win.foreign) return win.foreign->makeCurrent();
    return win.context && SDL_GL_MakeCurrent(win.window, win.context) == 0;
}

// SDL's window surface under X11 and its offscreen driver hold 0x00RRGGBB pixels; another
// format would need converting, which no driver here asks for.
render::PixelTarget SdlDisplayBackend::pixelTarget(int surface) {
    Window* found = state_->window(surface);
    if (!found) return {};
    if (found->foreign) return found->foreign->pixelTarget();
    if (!found->pixels) return {};
    SDL_Surface* pixels = SDL_GetWindowSurface(found->window);
    if (!pixels ||
        (pixels->format->format != SDL_PIXELFORMAT_RGB888 && pixels->format->format != SDL_PIXELFORMAT_ARGB8888))
        return {};
    return {static_cast<uint32_t*>(pixels->pixels), pixels->w, pixels->h, pixels->pitch};
}

void SdlDisplayBackend::present(int surface) {
    Window* found = state_->window(surface);
    if (!found) return;
    Window& win = *found;
    if (win.cover) win.cover->show();
    if (win.foreign)
        win.foreign->present();
    else if (win.context)
        SDL_GL_SwapWindow(win.window);
    else if (win.pixels)
        SDL_UpdateWindowSurface(win.window);
    else
        return;
    if (win.paced) pace(win);
    // An offscreen surface's swap does nothing: without this the frames' commands (and every
    // buffer they hold) pile up until the pixels are read back.
    if (win.offscreen && win.context) {
        using FinishFn = void (*)();
        if (auto finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"))) finish();
    }
}

void SdlDisplayBackend::show(int surface) {
    const Window* win = state_->window(surface);
    if (win && win->cover) win->cover->show();
    if (!win || !win->window) return;
    SDL_ShowWindow(win->window);
    SDL_RaiseWindow(win->window);
    // A full-screen saver takes the keyboard, so that any key reaches it and ends it.
    if (win->fullScreen) {
        SDL_SetWindowInputFocus(win->window);
        SDL_SetWindowKeyboardGrab(win->window, SDL_TRUE);
    }
}

void SdlDisplayBackend::destroySurface(int surface) {
    Window* found = state_->window(surface);
    if (!found) return;
    destroyWindow(*found);
    *found = Window{};
}

bool SdlDisplayBackend::pollEvent(InputEvent& event) {
    for (size_t i = 0; i < state_->windows.size(); ++i) {
        X11ForeignWindow* foreign = state_->windows[i].foreign.get();
        X11ForeignWindow::Change change = foreign ? foreign->poll() : X11ForeignWindow::Change::Unchanged;
        if (change == X11ForeignWindow::Change::Unchanged) continue;
        event = InputEvent{};
        event.surface = static_cast<int>(i);
        event.kind = change == X11ForeignWindow::Change::Lost ? InputKind::Close : InputKind::Resized;
        foreign->size(event.width, event.height);
        return true;
    }
    for (size_t i = 0; i < state_->windows.size(); ++i) {
        X11ScreenCover* cover = state_->windows[i].cover.get();
        if (!cover || !cover->poll(event)) continue;
        event.surface = static_cast<int>(i);
        return true;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        event = InputEvent{};
        switch (e.type) {
        case SDL_QUIT: event.kind = InputKind::Quit; return true;
        case SDL_KEYDOWN:
            event.kind = InputKind::Key;
            event.surface = state_->surfaceOf(e.key.windowID);
            event.key = e.key.keysym.sym == SDLK_ESCAPE ? KeyCode::Escape : KeyCode::Other;
            return true;
        case SDL_MOUSEBUTTONDOWN:
            event.kind = InputKind::MouseButton;
            event.surface = state_->surfaceOf(e.button.windowID);
            return true;
        case SDL_MOUSEMOTION: {
            event.kind = InputKind::MouseMove;
            event.surface = state_->surfaceOf(e.motion.windowID);
            int wx = 0, wy = 0;
            if (SDL_Window* w = SDL_GetWindowFromID(e.motion.windowID)) SDL_GetWindowPosition(w, &wx, &wy);
            event.x = wx + e.motion.x;
            event.y = wy + e.motion.y;
            return true;
        }
        case SDL_WINDOWEVENT:
            event.surface = state_->surfaceOf(e.window.windowID);
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: event.kind = InputKind::Close; return true;
            case SDL_WINDOWEVENT_MAXIMIZED: event.kind = InputKind::Maximized; return true;
            case SDL_WINDOWEVENT_RESTORED: event.kind = InputKind::Restored; return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                event.kind = InputKind::Resized;
                event.width = e.window.data1;
                event.height = e.window.data2;
                return true;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Focus moving between our own windows is no loss.
                if (!state_->ours(SDL_GetKeyboardFocus())) {
                    event.kind = InputKind::FocusLost;
                    return true;
                }
                break;
            default: break;
            }
            break;
        default: break;
        }
    }
    return false;
}

void SdlDisplayBackend::waitEvent(int milliseconds) { SDL_WaitEventTimeout(nullptr, milliseconds); }

// The error output keeps a record even when the box is shown (daemons log it).
void SdlDisplayBackend::showMessage(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
}

}  // namespace platform
