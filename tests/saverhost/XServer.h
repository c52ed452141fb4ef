// A private Xvfb for one test, and the few things a test does on it: find a mapped window by
// its title and type a key into it through XTest, as a user would.
#pragma once

#include <string>
#include <sys/types.h>

namespace saverhost_test {

class XServer {
public:
    XServer();   // starts Xvfb on a free display number; ok() tells whether it came up
    ~XServer();  // ends it by its process id
    bool ok() const { return pid_ > 0 && !name_.empty(); }
    const std::string& name() const { return name_; }  // ":N"

    // Waits (up to the seconds given) for a viewable window with this title.
    bool waitForWindow(const std::string& title, int seconds);
    // Moves the pointer into that window and presses and releases the key (an X keysym name).
    bool typeInto(const std::string& title, const std::string& keysym);

    // A mapped top-level window of our own (as a settings panel's preview area would be);
    // 0 on failure. It lives until destroyWindow or the server's end.
    unsigned long createWindow(int width, int height);
    void destroyWindow(unsigned long window);
    // Bytes of the window's contents that are not black.
    long litPixels(unsigned long window);

private:
    void* display_ = nullptr;  // the connection that owns our windows
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace saverhost_test
