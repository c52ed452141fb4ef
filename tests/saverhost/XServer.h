// A private Xvfb for one test, and the few things a test does on it: find a mapped window by
// its title and type a key into it through XTest, as a user would; make windows of the kinds
// screen-saver daemons make and read back what others draw there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace saverhost_test {

// Windows made for others to draw into, by their visual.
enum class WindowKind {
    Default,          // the screen's default visual, as a daemon gives a GL hack here
    Argb,             // 32 bits deep with alpha, as a daemon gives an ordinary hack
    GlVisual,         // another 24-bit one, double-buffered with depth in GL
    VisualWithoutGl,  // another, whose GL configurations lack a back or a depth buffer
    NoPixels,         // input only, no pixels at all: nothing can draw there
};

class XServer {
public:
    // Starts Xvfb on a free display number with these screens (WxHxDEPTH, screen 0 first);
    // ok() tells whether it came up.
    explicit XServer(const std::vector<std::string>& screens = {"1024x768x24"});
    ~XServer();  // ends it by its process id
    bool ok() const { return pid_ > 0 && !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"

    // Waits (up to the seconds given) for a viewable window with this title on the screen
    // (the default one when -1); its id, or 0.
    unsigned long waitForWindow(const std::string& title, int seconds, int screen = -1);
    // Moves the pointer into that window and presses and releases the key (an X keysym name).
    bool typeInto(const std::string& title, const std::string& keysym);

    // A mapped top-level window of our own (as a settings panel's preview area would be);
    // 0 on failure. It lives until destroyWindow or the server's end.
    unsigned long createWindow(int width, int height, WindowKind kind = WindowKind::Default);
    void destroyWindow(unsigned long window);
    void resizeWindow(unsigned long window, int width, int height);
    // Paints the desktop (the root window's background) of the screen (the default one when
    // -1) in one colour, 0xRRGGBB.
    void paintDesktop(uint32_t rgb, int screen = -1);
    // The window's contents as 0xRRGGBB values, row by row; empty when it cannot be read.
    std::vector<uint32_t> pixels(unsigned long window);
    // Waits (up to the seconds given) until something draws into the window or its children.
    bool waitForDrawing(unsigned long window, int seconds);
    // Waits (up to the seconds given) until another client follows the window's size and end,
    // as one does that is about to draw there.
    bool waitUntilWatched(unsigned long window, int seconds);
    // Waits (up to the seconds given) until the window has a child window.
    bool waitForChild(unsigned long window, int seconds);

private:
    void* connection();  // ours, opened when first needed; null when the server cannot be reached
    // Polls the condition on our connection until it holds or the seconds pass.
    bool waitUntil(int seconds, const std::function<bool(void*)>& reached);

    void* display_ = nullptr;                   // the connection that owns our windows
    std::vector<unsigned long> damageWatched_;  // windows whose drawing reaches this connection
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace saverhost_test
