#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "SaverFixture.h"
#include "TestFolders.h"
#include "XServer.h"

using namespace saverhost_test;

namespace {

constexpr const char* kTitle = "Rillmere Screensaver";

bool stillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// Waits until the window shows something other than black.
bool waitUntilLit(XServer& server, unsigned long window, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (server.litPixels(window) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The saver on a real X server with GLX: its own windows, and windows that others own.
class SaverOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok()) << "Xvfb did not start";
        setenv("DISPLAY", server_.name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        writePatternBmp(folder_ + "/picture.bmp", 160, 120);
        writeSettings(folder_, folder_ + "/picture.bmp", false);
    }
    XServer server_;
    TempConfigHome home_;
    const std::string& folder_ = home_.path();
};

TEST_F(SaverOnXvfb, TestWindowAndFullScreenEndOnAKey) {
    struct KeyCase {
        const char* mode;
        const char* key;
    };
    for (KeyCase c : {KeyCase{"/t", "Escape"}, KeyCase{"/s", "space"}}) {
        SCOPED_TRACE(c.mode);
        pid_t pid = startRillmere(folder_, {c.mode});
        ASSERT_GT(pid, 0);
        bool shown = server_.waitForWindow(kTitle, 60);
        EXPECT_TRUE(shown) << "the saver's window never appeared";
        // It is the key that ends it: the saver is still running with its window up.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(stillRunning(pid));
        EXPECT_TRUE(shown && server_.typeInto(kTitle, c.key));
        EXPECT_EQ(waitForExit(pid, 60), 0);
    }
}

// A daemon's window: the scene is drawn there, input does not end it, the daemon's signal does.
TEST_F(SaverOnXvfb, DaemonWindowShowsTheSceneUntilTheDaemonEndsIt) {
    unsigned long window = server_.createWindow(320, 240);
    ASSERT_NE(window, 0u);
    pid_t pid = startRillmere(folder_, {"-window-id", std::to_string(window)});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitUntilLit(server_, window, 60)) << "nothing was drawn into the window";
    EXPECT_TRUE(stillRunning(pid));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid, 60), 0);
}

// The settings panel's preview area: the saver draws there and ends when the panel closes it.
TEST_F(SaverOnXvfb, PreviewEndsWhenItsWindowCloses) {
    unsigned long window = server_.createWindow(200, 150);
    ASSERT_NE(window, 0u);
    pid_t pid = startRillmere(folder_, {"/p", std::to_string(window)});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(stillRunning(pid));
    server_.destroyWindow(window);
    EXPECT_EQ(waitForExit(pid, 60), 0);
}

}  // namespace
