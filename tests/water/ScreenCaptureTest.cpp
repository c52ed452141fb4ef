// The desktop capture: a root window of a real (virtual) X server, and the failure paths.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/capture/ScreenCapture.h"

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
            const char* argv[] = {"Xvfb", display_.c_str(), "-screen", "0", "320x200x24", "-br", "-nolisten", "tcp", nullptr};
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
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

TEST(ScreenCapture, ReadsTheWholeRootWindow) {
    VirtualScreen screen;
    ASSERT_TRUE(screen.running());
    setenv("DISPLAY", screen.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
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

TEST(ScreenCapture, NoDisplayMeansNoPicture) {
    unsetenv("DISPLAY");
    CapturedScreen captured;
    EXPECT_FALSE(captureScreen(captured));
    EXPECT_TRUE(captured.rgb.empty());
}

}  // namespace
}  // namespace platform
