/*
 * Works out which X screen each SDL display lies on and, for a screen other than the default one,
 * puts up a full-size window and reads its input. otherScreenOfDisplay uses a short-lived
 * connection to list the RandR outputs and yields a screen number of the kind create() takes.
 * create() opens a connection of its own, which State owns together with the window; show(),
 * poll() and the destructor work through it. poll() can report just the events that create()
 * selects, so the two must change together.
 */
#include "platform/display/sdl/X11ScreenCover.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

namespace platform {

namespace {

// Outputs that show a picture, as SDL counts them: connected, with a controller.
std::vector<RROutput> shownOutputs(Display* display, int screen) {
    std::vector<RROutput> outputs;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, RootWindow(display, screen));
    // The first call returns what the server already knows, without probing the hardware. An empty
    // answer may only mean that nothing has probed yet, so the slower call that does is tried
    // before the screen counts as having no outputs.
    if (resources && resources->noutput == 0) {
        XRRFreeScreenResources(resources);
        resources = XRRGetScreenResources(display, RootWindow(display, screen));
    }
    if (!resources) return outputs;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (info && info->crtc && info->connection != RR_Disconnected) outputs.push_back(resources->outputs[i]);
        if (info) XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return outputs;
}

// The screen of every SDL display, in SDL's order.
std::vector<int> screensOfDisplays(Display* display) {
    const int home = DefaultScreen(display);
    const RROutput primary = XRRGetOutputPrimary(display, RootWindow(display, home));
    std::vector<int> screens;
    const std::vector<RROutput> homeOutputs = shownOutputs(display, home);
    bool primaryFirst = false;
    for (RROutput output : homeOutputs)
        if (output == primary) primaryFirst = true;
    // The primary output is moved to the front, not added: the loop below skips it. With outputs A
    // and B on home screen 0, B primary, and C on screen 1, the list is 0 (B), 0 (A), 1 (C): index
    // 2 gives screen 1, while 0 and 1 give -1 to the caller.
    if (primaryFirst) screens.push_back(home);
    for (int screen = 0; screen < ScreenCount(display); ++screen) {
        const std::vector<RROutput> outputs = screen == home ? homeOutputs : shownOutputs(display, screen);
        for (RROutput output : outputs)
            if (!(primaryFirst && screen == home && output == primary)) screens.push_back(screen);
    }
    return screens;
}

}  // namespace

int otherScreenOfDisplay(int index) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    int screen = -1;
    int eventBase = 0, errorBase = 0;
    if (ScreenCount(display) > 1 && XRRQueryExtension(display, &eventBase, &errorBase)) {
        const std::vector<int> screens = screensOfDisplays(display);
        if (index >= 0 && index < static_cast<int>(screens.size()) &&
            screens[static_cast<size_t>(index)] != DefaultScreen(display))
            screen = screens[static_cast<size_t>(index)];
    }
    XCloseDisplay(display);
    return screen;
}

struct X11ScreenCover::State {
    Display* display = nullptr;
    Window window = 0;
    bool shown = false;

    // The window must go before the connection it is destroyed through. An early return in
    // create() also ends here, with no window yet and perhaps no connection.
    ~State() {
        if (!display) return;
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

std::unique_ptr<X11ScreenCover> X11ScreenCover::create(int screen, const std::string& title, std::string& error) {
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display || screen < 0 || screen >= ScreenCount(state->display)) {
        error = "The X screen " + std::to_string(screen) + " could not be opened.";
        return nullptr;
    }
    Display* display = state->display;
    XSetWindowAttributes set{};
    set.override_redirect = True;
    set.background_pixel = BlackPixel(display, screen);
    set.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;
    state->window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                                  static_cast<unsigned>(DisplayWidth(display, screen)),
                                  static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &set);
    XStoreName(display, state->window, title.c_str());
    // No pointer over a saver: an empty cursor.
    char none = 0;
    Pixmap blank = XCreateBitmapFromData(display, state->window, &none, 1, 1);
    XColor black{};
    // The bitmap's single bit is 0 and serves as the mask too, so no pixel of the cursor is drawn
    // and its colour never shows.
    Cursor cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XDefineCursor(display, state->window, cursor);
    XFreeCursor(display, cursor);
    XFreePixmap(display, blank);
    // Waits until the server has handled the requests, so the window's id can be used from another
    // connection once the caller has it.
    XSync(display, False);
    return std::unique_ptr<X11ScreenCover>(new X11ScreenCover(std::move(state)));
}

X11ScreenCover::X11ScreenCover(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11ScreenCover::~X11ScreenCover() = default;

uint64_t X11ScreenCover::window() const { return state_->window; }

void X11ScreenCover::show() {
    if (state_->shown) return;
    XMapRaised(state_->display, state_->window);
    XSync(state_->display, False);
    state_->shown = true;
}

bool X11ScreenCover::poll(InputEvent& event) {
    // XNextEvent would block on an empty queue, so each read is preceded by this check.
    while (XPending(state_->display) > 0) {
        XEvent x;
        XNextEvent(state_->display, &x);
        event = InputEvent{};
        switch (x.type) {
        case KeyPress:
            event.kind = InputKind::Key;
            // Index 0 is the key's unshifted symbol, so Escape is recognised with Shift held too.
            event.key = XLookupKeysym(&x.xkey, 0) == XK_Escape ? KeyCode::Escape : KeyCode::Other;
            return true;
        case ButtonPress: event.kind = InputKind::MouseButton; return true;
        case MotionNotify:
            event.kind = InputKind::MouseMove;
            event.x = x.xmotion.x_root;
            event.y = x.xmotion.y_root;
            return true;
        default: break;
        }
    }
    return false;
}

}  // namespace platform
