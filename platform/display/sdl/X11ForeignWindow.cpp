#include "platform/display/sdl/X11ForeignWindow.h"

#include "platform/display/sdl/SoftwareGl.h"
#include "platform/display/sdl/X11PixelImage.h"

// Xlib's macros (None, Status, Bool) clash with ordinary names: kept to this file.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Xlib's error handler is one per process. While a window is watched, ours takes the errors a
// vanished window causes; every other error ends the process with a message, after the handler
// before it (Xlib's, or SDL's that restores the screen mode) has printed the failed request.
// GL keeps resources of its own for the window (graphics contexts, a GLX drawable): once the
// window is gone, their requests fail too, and any error on our own connection is such an echo.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<Display*> watchedDisplay{nullptr};  // our connection to the watched window
std::atomic<bool> windowLost{false};            // a loss that poll() has yet to report
std::atomic<bool> windowGone{false};            // the window is gone for good
std::atomic<int> glxErrorBase{-1};              // -1: the server has no GLX
constexpr int kGlxBadDrawable = 2;              // the GLX protocol's error, after that base
XErrorHandler previousHandler = nullptr;

bool namesAVanishedWindow(const XErrorEvent* event) {
    return event->error_code == BadWindow || event->error_code == BadDrawable ||
           (glxErrorBase >= 0 && event->error_code == glxErrorBase + kGlxBadDrawable);
}

int onXError(Display* display, XErrorEvent* event) {
    const bool echo = windowGone && display == watchedDisplay;
    if (watchedWindow != 0 && (namesAVanishedWindow(event) || echo)) {
        windowLost = true;
        windowGone = true;
        return 0;
    }
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "rillmere: the X server refused a request (%s), so the saver cannot draw and ends.\n", text);
    if (previousHandler) previousHandler(display, event);
    std::_Exit(1);
}

void watchErrors() {
    static bool installed = false;
    if (!installed) {
        previousHandler = XSetErrorHandler(onXError);
        installed = true;
    }
}

int attribute(Display* display, GLXFBConfig config, int name) {
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

bool drawsInColour(Display* display, GLXFBConfig config) {
    return (attribute(display, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) &&
           (attribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) &&
           attribute(display, config, GLX_X_RENDERABLE) && attribute(display, config, GLX_VISUAL_ID) != 0;
}

// What the scene needs: a back buffer to flip. It never tests depth.
bool suitsTheScene(Display* display, GLXFBConfig config) {
    return drawsInColour(display, config) && attribute(display, config, GLX_DOUBLEBUFFER) &&
           attribute(display, config, GLX_RED_SIZE) >= 5;
}

// The configuration whose visual is the window's own, fewest extras first (no depth, no
// stencil, no multisampling, no accumulation), as a driver lists them; nullptr when there
// is none. A depth buffer would only cost its clear, and keeps the software renderer off
// its fast rasteriser.
GLXFBConfig configOfVisual(Display* display, int screen, VisualID visual) {
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    GLXFBConfig found = nullptr;
    int foundCost = 0;
    for (int i = 0; i < count; ++i) {
        if (static_cast<VisualID>(attribute(display, configs[i], GLX_VISUAL_ID)) != visual ||
            !suitsTheScene(display, configs[i]))
            continue;
        int cost = attribute(display, configs[i], GLX_DEPTH_SIZE) + attribute(display, configs[i], GLX_STENCIL_SIZE) +
                   attribute(display, configs[i], GLX_SAMPLES) + attribute(display, configs[i], GLX_ACCUM_RED_SIZE);
        if (!found || cost < foundCost) {
            found = configs[i];
            foundCost = cost;
        }
    }
    if (configs) XFree(configs);
    return found;
}

// A configuration of our choosing for a child window: 8 bits a channel, two buffers, no depth.
GLXFBConfig configForChild(Display* display, int screen) {
    const int wanted[] = {GLX_X_RENDERABLE,
                          True,
                          GLX_DRAWABLE_TYPE,
                          GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,
                          GLX_RGBA_BIT,
                          GLX_DOUBLEBUFFER,
                          True,
                          GLX_RED_SIZE,
                          8,
                          GLX_GREEN_SIZE,
                          8,
                          GLX_BLUE_SIZE,
                          8,
                          GLX_DEPTH_SIZE,
                          0,
                          0};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    // GLX sorts larger depth buffers first: take the first with the least.
    GLXFBConfig found = nullptr;
    for (int i = 0; i < count; ++i)
        if (!found || attribute(display, configs[i], GLX_DEPTH_SIZE) < attribute(display, found, GLX_DEPTH_SIZE))
            found = configs[i];
    if (configs) XFree(configs);
    return found;
}

}  // namespace

struct X11ForeignWindow::State {
    Display* display = nullptr;
    Window target = 0;  // the owner's window: never changed, only watched
    Window child = 0;   // ours, when the target's visual has no GL
    Colormap colormap = 0;
    GLXContext context = nullptr;
    std::unique_ptr<X11PixelImage> image;  // instead of the context
    int width = 0, height = 0;

    Window drawable() const { return child ? child : target; }

    bool watch(uint64_t window, XWindowAttributes& attributes, std::string& error);
    bool makeContext(const XWindowAttributes& attributes, std::string& error);
    bool contextIsSoftware() const;
    void dropContext();
    bool makeImage() {
        image = X11PixelImage::create(display, target, width, height);
        return image != nullptr;
    }

    ~State() {
        if (!display) return;
        image.reset();
        dropContext();
        XSync(display, False);
        watchedWindow = 0;
        watchedDisplay = nullptr;
        windowLost = false;
        windowGone = false;
        XCloseDisplay(display);
    }

    bool makeChild(GLXFBConfig config, std::string& error) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
        if (!visual) {
            error = "The OpenGL driver offers no visual for a window.";
            return false;
        }
        colormap = XCreateColormap(display, target, visual->visual, AllocNone);
        XSetWindowAttributes set{};
        set.colormap = colormap;
        set.background_pixel = 0;
        set.border_pixel = 0;
        child = XCreateWindow(display, target, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              visual->depth, InputOutput, visual->visual, CWColormap | CWBackPixel | CWBorderPixel,
                              &set);
        XFree(visual);
        XMapWindow(display, child);
        return true;
    }
};

bool X11ForeignWindow::State::contextIsSoftware() const {
    return currentContextIsSoftware([](const char* name) {
        return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
    });
}

void X11ForeignWindow::State::dropContext() {
    if (context) {
        glXMakeCurrent(display, 0, nullptr);
        glXDestroyContext(display, context);
        context = nullptr;
    }
    if (child) XDestroyWindow(display, child);
    child = 0;
    if (colormap) XFreeColormap(display, colormap);
    colormap = 0;
}

// Looks at the owner's window and follows it from now on; false with error set when it is not
// there or cannot show pixels: such a window was never usable.
bool X11ForeignWindow::State::watch(uint64_t window, XWindowAttributes& attributes, std::string& error) {
    watchErrors();
    int errorBase = 0, eventBase = 0;
    glxErrorBase = glXQueryExtension(display, &errorBase, &eventBase) ? errorBase : -1;
    target = window ? static_cast<Window>(window) : DefaultRootWindow(display);
    watchedWindow = target;
    watchedDisplay = display;
    windowLost = false;
    windowGone = false;
    if (!XGetWindowAttributes(display, target, &attributes) || windowLost) {
        error = "The window to draw into does not exist.";
        return false;
    }
    if (attributes.c_class == InputOnly) {
        error = "The window to draw into cannot show pixels (it is an input-only window).";
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    // Size changes and the window's end come as events on our connection.
    XSelectInput(display, target, StructureNotifyMask);
    return true;
}

// A context of the window's visual, or of ours in a child covering it, made current.
bool X11ForeignWindow::State::makeContext(const XWindowAttributes& attributes, std::string& error) {
    const int screen = XScreenNumberOfScreen(attributes.screen);
    GLXFBConfig config = configOfVisual(display, screen, XVisualIDFromVisual(attributes.visual));
    if (!config) {
        config = configForChild(display, screen);
        if (!config) {
            error = "The OpenGL driver offers no double-buffered colour visual.";
            return false;
        }
        if (!makeChild(config, error)) return false;
    }
    context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!context) {
        error = "No usable OpenGL driver for the window's visual.";
        return false;
    }
    if (!glXMakeCurrent(display, drawable(), context)) {
        error = "The OpenGL context cannot draw into the window.";
        return false;
    }
    return true;
}

std::unique_ptr<X11ForeignWindow> X11ForeignWindow::open(uint64_t window, Drawing drawing, std::string& error) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display) {
        error = "The X display could not be opened.";
        return nullptr;
    }
    XWindowAttributes attributes{};
    if (!state->watch(window, attributes, error)) return nullptr;
    bool made = drawing == Drawing::Pixels && state->makeImage();
    if (!made) {
        made = state->makeContext(attributes, error);
        if (made && drawing == Drawing::Best && state->contextIsSoftware() && state->makeImage()) state->dropContext();
    }
    XSync(state->display, False);
    // A window its owner closed meanwhile is no failure but the end of the run, which poll() tells.
    if (!made && !windowGone) return nullptr;
    error.clear();
    return std::unique_ptr<X11ForeignWindow>(new X11ForeignWindow(std::move(state)));
}

X11ForeignWindow::X11ForeignWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11ForeignWindow::~X11ForeignWindow() = default;

bool X11ForeignWindow::hasGl() const { return state_->context != nullptr; }

bool X11ForeignWindow::hasPixels() const { return state_->image != nullptr; }

// A window lost while open() made its context may have none: nothing draws then.
bool X11ForeignWindow::makeCurrent() {
    return state_->context && glXMakeCurrent(state_->display, state_->drawable(), state_->context) == True;
}

render::PixelTarget X11ForeignWindow::pixelTarget() const {
    return state_->image ? state_->image->target() : render::PixelTarget{};
}

void X11ForeignWindow::present() {
    if (state_->context) glXSwapBuffers(state_->display, state_->drawable());
    if (state_->image) state_->image->put();
}

void X11ForeignWindow::size(int& width, int& height) const {
    width = state_->width;
    height = state_->height;
}

X11ForeignWindow::Change X11ForeignWindow::poll() {
    Change change = Change::Unchanged;
    XFlush(state_->display);
    XEventsQueued(state_->display, QueuedAfterReading);
    // Only the window's own events: the pixel image's completions wait in the queue for it.
    XEvent event;
    while (XCheckWindowEvent(state_->display, state_->target, StructureNotifyMask, &event)) {
        if (event.type == DestroyNotify && event.xdestroywindow.window == state_->target) {
            windowLost = true;
            windowGone = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == state_->target &&
                   (event.xconfigure.width != state_->width || event.xconfigure.height != state_->height)) {
            state_->width = event.xconfigure.width;
            state_->height = event.xconfigure.height;
            if (state_->child)
                XResizeWindow(state_->display, state_->child, static_cast<unsigned>(state_->width),
                              static_cast<unsigned>(state_->height));
            if (state_->image) state_->makeImage();
            change = Change::Resized;
        }
    }
    if (windowLost.exchange(false)) {
        // Nothing of ours is left to draw into; the child went with its parent.
        state_->child = 0;
        state_->image.reset();
        return Change::Lost;
    }
    return change;
}

}  // namespace platform
