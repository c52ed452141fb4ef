// The desktop capture: a root window of a real (virtual) X server, and the failure paths.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/capture/ScreenCapture.h"

// After the rest: Xlib's macros (None, Bool) clash with names in GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace platform {
namespace {

// An Xvfb of our own on a free display number, with a black root window.
class VirtualScreen {
public:
    VirtualScreen() {
        for (int number = 70 + getpid() % 100; number < 300 && pid_ <= 0; ++number) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            display_ = ":" + std::to_string(number);
            const char* argv[] = {"Xvfb", display_.c_str(), "-screen", "0",    "320x200x24",
                                  "-br",  "-nolisten",      "tcp",     nullptr};
            if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        }
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 200 && pid_ > 0 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~VirtualScreen() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }
    // An X session on this screen alone, no Wayland beside it.
    void makeTheSession() const {
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

TEST(ScreenCapture, ReadsTheWholeRootWindow) {
    VirtualScreen screen;
    ASSERT_TRUE(screen.running());
    screen.makeTheSession();
    CapturedScreen captured;
    ASSERT_TRUE(captureScreen(captured));
    EXPECT_EQ(captured.width, 320u);
    EXPECT_EQ(captured.height, 200u);
    ASSERT_EQ(captured.rgb.size(), 320u * 200 * 3);
    for (uint8_t byte : captured.rgb) ASSERT_EQ(byte, 0);  // "-br": a black root

    // On Wayland other clients' pixels are not ours to read, even with an X server there.
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_FALSE(captureScreen(captured));
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
}

// Whether every captured pixel is this colour, 0xRRGGBB.
bool allOf(const CapturedScreen& captured, uint32_t rgb) {
    for (size_t i = 0; i + 2 < captured.rgb.size(); i += 3)
        if (captured.rgb[i] != (rgb >> 16 & 0xFF) || captured.rgb[i + 1] != (rgb >> 8 & 0xFF) ||
            captured.rgb[i + 2] != (rgb & 0xFF))
            return false;
    return !captured.rgb.empty();
}

// One monitor's area of a root that spans two: as far as it lies on the screen.
TEST(ScreenCapture, ReadsAnAreaOfTheRootAsFarAsItLiesOnIt) {
    VirtualScreen screen;
    ASSERT_TRUE(screen.running());
    screen.makeTheSession();
    Display* display = XOpenDisplay(screen.display().c_str());
    ASSERT_NE(display, nullptr);
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    XSetForeground(display, gc, 0xcc6633);
    XFillRectangle(display, DefaultRootWindow(display), gc, 200, 0, 120, 200);
    XSync(display, False);

    struct AreaCase {
        ScreenArea area;
        uint32_t width, height, rgb;
    };
    for (const AreaCase& c : {AreaCase{{200, 0, 120, 200}, 120, 200, 0xcc6633},     // the right monitor
                              AreaCase{{0, 0, 200, 200}, 200, 200, 0x000000},       // the left one
                              AreaCase{{250, 150, 100, 100}, 70, 50, 0xcc6633}}) {  // past the corner
        SCOPED_TRACE(c.area.x);
        CapturedScreen captured;
        ASSERT_TRUE(captureScreen(captured, c.area));
        EXPECT_EQ(captured.width, c.width);
        EXPECT_EQ(captured.height, c.height);
        EXPECT_EQ(captured.rgb.size(), size_t{c.width} * c.height * 3);
        EXPECT_TRUE(allOf(captured, c.rgb));
    }
    CapturedScreen captured;
    EXPECT_FALSE(captureScreen(captured, {320, 0, 100, 100})) << "an area off the screen";
    XFreeGC(display, gc);
    XCloseDisplay(display);
    unsetenv("DISPLAY");
}

// Under XScreenSaver the root is covered by the daemon's black window; the desktop is the
// screenshot the daemon hung on the window it gave us.
TEST(ScreenCapture, UnderADaemonTheDesktopIsTheDaemonsScreenshot) {
    VirtualScreen screen;
    ASSERT_TRUE(screen.running());
    screen.makeTheSession();
    Display* display = XOpenDisplay(screen.display().c_str());
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, 320, 200, 0, 0, 0);
    const Pixmap shot = XCreatePixmap(display, root, 160, 100, DefaultDepth(display, DefaultScreen(display)));
    GC gc = XCreateGC(display, shot, 0, nullptr);
    XSetForeground(display, gc, 0x3366cc);
    XFillRectangle(display, shot, gc, 0, 0, 160, 100);
    XSync(display, False);
    setenv("XSCREENSAVER_WINDOW", std::to_string(window).c_str(), 1);

    CapturedScreen captured;
    EXPECT_FALSE(captureScreen(captured)) << "no screenshot kept: the black root is no desktop";

    const Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
    XChangeProperty(display, window, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&shot), 1);
    XSync(display, False);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window);
    for (const std::string& name : {std::string(hex), std::to_string(window)}) {
        SCOPED_TRACE(name);
        setenv("XSCREENSAVER_WINDOW", name.c_str(), 1);
        captured = CapturedScreen{};
        ASSERT_TRUE(captureScreen(captured));
        EXPECT_EQ(captured.width, 160u);
        EXPECT_EQ(captured.height, 100u);
        ASSERT_EQ(captured.rgb.size(), 160u * 100 * 3);
        for (size_t i = 0; i < captured.rgb.size(); i += 3) {
            ASSERT_EQ(captured.rgb[i], 0x33);
            ASSERT_EQ(captured.rgb[i + 1], 0x66);
            ASSERT_EQ(captured.rgb[i + 2], 0xcc);
        }
    }
    // A daemon's window over one monitor: that monitor's part of the screenshot.
    XMoveResizeWindow(display, window, 100, 20, 100, 100);
    XSetForeground(display, gc, 0xcc6633);
    XFillRectangle(display, shot, gc, 100, 20, 60, 80);
    XSync(display, False);
    setenv("XSCREENSAVER_WINDOW", hex, 1);
    captured = CapturedScreen{};
    ASSERT_TRUE(captureScreen(captured));
    EXPECT_EQ(captured.width, 60u);  // the screenshot ends at 160
    EXPECT_EQ(captured.height, 80u);
    EXPECT_TRUE(allOf(captured, 0xcc6633));
    for (const char* bad : {"0x7fffff0", "window", "12abc"}) {
        SCOPED_TRACE(bad);
        setenv("XSCREENSAVER_WINDOW", bad, 1);
        EXPECT_FALSE(captureScreen(captured));
    }
    unsetenv("XSCREENSAVER_WINDOW");
    XFreeGC(display, gc);
    XCloseDisplay(display);
    unsetenv("DISPLAY");
}

TEST(ScreenCapture, UnderWaylandThereIsNoPictureAndItIsToldOnce) {
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    testing::internal::CaptureStderr();
    CapturedScreen captured;
    EXPECT_FALSE(captureScreen(captured));
    EXPECT_FALSE(captureScreen(captured, {0, 0, 10, 10}));
    const std::string told = testing::internal::GetCapturedStderr();
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(captured.rgb.empty());
    EXPECT_NE(told.find("Wayland"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

TEST(ScreenCapture, NoDisplayMeansNoPicture) {
    unsetenv("DISPLAY");
    CapturedScreen captured;
    EXPECT_FALSE(captureScreen(captured));
    EXPECT_TRUE(captured.rgb.empty());
}

}  // namespace
}  // namespace platform
