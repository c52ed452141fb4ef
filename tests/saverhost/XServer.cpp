/*
 * Runs a private Xvfb server for the saver's tests and acts on it as a user or another program
 * would: it makes, resizes and paints windows, types keys and watches what gets drawn. The
 * constructor starts the server and learns its display name from a pipe; the destructor ends it.
 * Searching for titles and typing use a short-lived connection of their own, while the other calls
 * share one that is opened on first use. Damage watches and queued events live on that shared
 * connection, so waitForDrawing remembers things from one call to the next.
 */
#include "XServer.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace saverhost_test {

namespace {

// Depth-first search for a viewable window whose name is title.
bool findWindow(Display* display, Window window, const std::string& title, Window& found) {
    XWindowAttributes attributes;
    // The name's bytes whatever its encoding (SDL's message box writes it as UTF-8).
    XTextProperty name{};
    // The whole name has to match byte for byte. A window with the right name that is not viewable
    // does not end the search; its children and siblings are still looked at.
    if (XGetWMName(display, window, &name) && name.value) {
        bool match = title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            found = window;
            return true;
        }
    }
    // XQueryTree lists children from the bottom of the stack up, so among several matches the one
    // in the lowest subtree wins.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    bool hit = false;
    for (unsigned i = 0; i < count && !hit; ++i) hit = findWindow(display, children[i], title, found);
    if (children) XFree(children);
    return hit;
}

// Takes the place of Xlib's default handler, which prints the error and exits the process. Xlib
// ignores the returned value.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

int configAttribute(Display* display, GLXFBConfig config, int name) {
    // Stays 0 if the query fails, so an attribute that cannot be read counts as absent.
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

// Whether GL can draw the saver into a window of this visual: two buffers and a depth buffer.
bool glReady(Display* display, VisualID visual) {
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    bool ready = false;
    // One and the same config must meet all three conditions. A config with two buffers but a
    // depth size of 0 does not count, even if another config of the visual has depth.
    for (int i = 0; i < count && !ready; ++i)
        ready = static_cast<VisualID>(configAttribute(display, configs[i], GLX_VISUAL_ID)) == visual &&
                configAttribute(display, configs[i], GLX_DOUBLEBUFFER) &&
                configAttribute(display, configs[i], GLX_DEPTH_SIZE) >= 16;
    if (configs) XFree(configs);
    return ready;
}

// A TrueColor visual of that depth other than the default, GL-ready or not as asked;
// nullptr if there is none.
Visual* otherVisual(Display* display, int depth, bool wantGlReady) {
    XVisualInfo wanted{};
    wanted.screen = DefaultScreen(display);
    wanted.depth = depth;
    wanted.c_class = TrueColor;
    int count = 0;
    // The mask names the fields of wanted that are compared: screen, depth and class. The rest of
    // the struct is ignored.
    XVisualInfo* infos = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &wanted, &count);
    Visual* found = nullptr;
    for (int i = 0; i < count && !found; ++i)
        if (infos[i].visual != DefaultVisual(display, wanted.screen) &&
            glReady(display, infos[i].visualid) == wantGlReady)
            found = infos[i].visual;
    // This frees only the list. The Visual itself belongs to the display connection, so found
    // stays valid until that is closed.
    if (infos) XFree(infos);
    return found;
}

}  // namespace

// Blocks until the server has reported its number or closed its end of the pipe. With two screens,
// the second gets the words -screen 1 and its own description. If anything fails, name_ stays
// empty.
XServer::XServer(const std::vector<std::string>& screens) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    std::string fd = std::to_string(pipeFds[1]);
    // -noreset: a server that resets when its last client leaves refuses the next one a moment.
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-noreset", "-nolisten", "tcp"};
    for (size_t i = 0; i < screens.size(); ++i) words.insert(words.end(), {"-screen", std::to_string(i), screens[i]});
    // The pointers lead into the strings of words, which must not change or go away before the
    // spawn.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the writing end closed, a server that dies early ends the read below
    // instead of leaving it waiting.
    close(pipeFds[1]);
    // The server writes its number and then a line end; closing early would make it fail.
    std::string number;
    // Starts as something other than a line end, so a failed spawn or an empty pipe is not taken
    // for a finished number. From "99" and a line end the name becomes ":99"; digits without a
    // line end give no name.
    char c = 0;
    while (pid_ > 0 && number.size() < 16 && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    if (c == '\n' && !number.empty()) name_ = ":" + number;
}

XServer::~XServer() {
    // The connection goes first: Xlib's default answer to a server that vanishes under an open
    // connection is to exit the process.
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child, so no zombie is left and the server is really gone when the destructor
        // returns.
        waitpid(pid_, nullptr, 0);
    }
}

// Tries about every 100 ms and returns 0 when time runs out. The clock is read before each try, so
// zero seconds means no look at all. A screen number out of range, such as -1, means the default
// screen.
unsigned long XServer::waitForWindow(const std::string& title, int seconds, int screen) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (Display* display = XOpenDisplay(name_.c_str())) {
            Window found = 0;
            const Window root = screen < 0 || screen >= ScreenCount(display) ? DefaultRootWindow(display)
                                                                             : RootWindow(display, screen);
            bool hit = findWindow(display, root, title, found);
            XCloseDisplay(display);
            if (hit) return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

bool XServer::typeInto(const std::string& title, const std::string& keysym) {
    Display* display = XOpenDisplay(name_.c_str());
    if (!display) return false;
    Window window = 0;
    XWindowAttributes attributes;
    // Gives 0 for a keysym no key carries, which makes the call fail below. No modifier is
    // pressed, so a key is typed in its unshifted form.
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    bool ok = findWindow(display, DefaultRootWindow(display), title, window) &&
              XGetWindowAttributes(display, window, &attributes) && code != 0;
    if (ok) {
        int x = 0, y = 0;
        Window child;
        // Finds the window's middle in root coordinates: a 640 x 480 window at 100, 0 gives 420,
        // 240.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
                              &x, &y, &child);
        // Without a window manager the keyboard follows the pointer.
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XSync(display, False);
        // XSync only shows that the server has handled the move; the pause leaves the program
        // under test time to notice the pointer before the key arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return ok;
}

void* XServer::connection() {
    if (!display_ && ok()) display_ = XOpenDisplay(name_.c_str());
    return display_;
}

// Returns 0 without a connection or when the server has no visual of the wanted sort, so callers
// can tell that a kind is not available here.
unsigned long XServer::createWindow(int width, int height, WindowKind kind) {
    auto* display = static_cast<Display*>(connection());
    if (!display) return 0;
    Window window = 0;
    if (kind == WindowKind::Default) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    } else if (kind == WindowKind::NoPixels) {
        // An InputOnly window must have depth 0 and border 0, or the server refuses it.
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, InputOnly,
                               CopyFromParent, 0, nullptr);
    } else {
        const int depth = kind == WindowKind::Argb ? 32 : 24;
        Visual* visual = otherVisual(display, depth, kind != WindowKind::VisualWithoutGl);
        if (!visual) return 0;
        XSetWindowAttributes set{};
        // A window whose visual differs from its parent's needs a colormap of that visual and a
        // border pixel of its own; the inherited ones would be a BadMatch. The zeroed struct
        // supplies 0 for border and background.
        set.colormap = XCreateColormap(display, DefaultRootWindow(display), visual, AllocNone);
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, depth, InputOutput, visual,
                               CWColormap | CWBackPixel | CWBorderPixel, &set);
    }
    XMapWindow(display, window);
    // The round trip makes sure the window exists on the server before its id is handed to another
    // program.
    XSync(display, False);
    return window;
}

void XServer::destroyWindow(unsigned long window) {
    if (auto* display = static_cast<Display*>(connection())) {
        XDestroyWindow(display, window);
        XSync(display, False);
    }
}

void XServer::resizeWindow(unsigned long window, int width, int height) {
    if (auto* display = static_cast<Display*>(connection())) {
        XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display, False);
    }
}

void XServer::paintDesktop(uint32_t rgb, int screen) {
    if (auto* display = static_cast<Display*>(connection())) {
        const Window root = screen < 0 || screen >= ScreenCount(display) ? DefaultRootWindow(display)
                                                                         : RootWindow(display, screen);
        // The server's default visual is 24-bit TrueColor, whose pixel is the colour itself.
        XSetWindowBackground(display, root, rgb);
        // Setting the background changes nothing on screen by itself; clearing paints it.
        XClearWindow(display, root);
        XSync(display, False);
    }
}

// Gives the colours row by row from the top, without the upper 8 bits: in a 3 x 2 window the pixel
// at 2, 1 is value 5. The result is empty if the window or its image cannot be had.
std::vector<uint32_t> XServer::pixels(unsigned long window) {
    auto* display = static_cast<Display*>(connection());
    XWindowAttributes attributes;
    if (!display || !XGetWindowAttributes(display, window, &attributes)) return {};
    // The window must be mapped and lie within the screen, otherwise XGetImage raises a BadMatch
    // error.
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<uint32_t> values;
    values.reserve(static_cast<size_t>(attributes.width) * attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            values.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return values;
}

bool XServer::waitForDrawing(unsigned long window, int seconds) {
    auto* display = static_cast<Display*>(connection());
    int eventBase = 0, errorBase = 0;
    if (!display || !XDamageQueryExtension(display, &eventBase, &errorBase)) return false;
    // Windows come and go under the drawer (its own child over the window): a request on one
    // that is gone must not end the test.
    XSetErrorHandler(ignoreErrors);
    // The server hands a gone window's id to the next client's window: a watch on the gone
    // one went with it. Top-level windows' ends come to us through the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    // Takes only the DestroyNotify events. Damage reports stay queued for the loop below, so
    // drawing done since the last call on a window already watched counts at once.
    for (XEvent event; XCheckTypedEvent(display, DestroyNotify, &event);)
        std::erase(damageWatched_, event.xdestroywindow.window);
    // The drawer may have put a child window of its own over the window: watch that too.
    std::vector<Window> windows{window};
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        windows.insert(windows.end(), children, children + count);
        XFree(children);
    }
    // A new damage object reports the whole window at once: that is no drawing.
    std::vector<Damage> created;
    // A window already watched keeps its damage object; a second one would report the whole window
    // anew.
    for (Window w : windows)
        if (std::find(damageWatched_.begin(), damageWatched_.end(), w) == damageWatched_.end()) {
            created.push_back(XDamageCreate(display, w, XDamageReportNonEmpty));
            damageWatched_.push_back(w);
        }
    XSync(display, False);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (true) {
        bool drawn = false;
        // Empties the queue without blocking, and XPending also sends the pending XDamageSubtract
        // requests. The poll below relies on this: it sees only the socket, not events Xlib has
        // already read.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify) std::erase(damageWatched_, event.xdestroywindow.window);
            if (event.type == eventBase + XDamageNotify) {
                Damage damage = reinterpret_cast<XDamageNotifyEvent*>(&event)->damage;
                // Taking the damage away makes the next drawing report again.
                XDamageSubtract(display, damage, 0, 0);
                auto first = std::find(created.begin(), created.end(), damage);
                // The first report of a new object is swallowed and its entry dropped, so its next
                // report counts as drawing.
                if (first != created.end())
                    created.erase(first);
                else
                    drawn = true;
            }
        }
        // Tested before the deadline, so drawing that is already queued is reported even with zero
        // seconds to wait.
        if (drawn) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // The result does not matter: after an event, a timeout or a signal the loop looks at
        // queue and clock again.
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

// Polled closely: the tests act the moment the program under test reaches the state.
bool XServer::waitUntil(int seconds, const std::function<bool(void*)>& reached) {
    auto* display = static_cast<Display*>(connection());
    if (!display) return false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tried before the clock, so it is tested at least once even with zero
    // seconds.
    while (!reached(display)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// all_event_masks joins the selections of every client, so this turns true once any program
// listens for the window's structure events.
bool XServer::waitUntilWatched(unsigned long window, int seconds) {
    return waitUntil(seconds, [window](void* display) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(static_cast<Display*>(display), window, &attributes) &&
               (attributes.all_event_masks & StructureNotifyMask);
    });
}

// Any direct child will do, mapped or not.
bool XServer::waitForChild(unsigned long window, int seconds) {
    return waitUntil(seconds, [window](void* display) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        bool found = XQueryTree(static_cast<Display*>(display), window, &root, &parent, &children, &count) && count > 0;
        if (children) XFree(children);
        return found;
    });
}

}  // namespace saverhost_test
