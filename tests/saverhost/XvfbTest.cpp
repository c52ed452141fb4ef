#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "SaverFixture.h"
#include "XServer.h"
#include "source/config.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

using namespace saverhost_test;

namespace {

constexpr const char* kTitle = "Rillmere Screensaver";

bool stillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// A mode of the saver and the key that ends it.
struct KeyCase {
    const char* mode;
    const char* key;
};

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
    testsupport::TempFolder home_;
    const std::string& folder_ = home_.path();
};

// The share of pixels of an orange hue (channel shifts 16, 8, 0) or another order of the
// channels, light or dark (the light falls unevenly on the picture): the first over twice the
// second, the second over twice the third, not black.
double shareInHueOf(const std::vector<uint32_t>& pixels, int first = 16, int second = 8, int third = 0) {
    if (pixels.empty()) return 0;
    const auto inHue = [=](uint32_t p) {
        const uint32_t a = p >> first & 0xFF, b = p >> second & 0xFF, c = p >> third & 0xFF;
        return a >= 32 && a > 2 * b && b > 2 * c;
    };
    return static_cast<double>(std::count_if(pixels.begin(), pixels.end(), inHue)) / pixels.size();
}

// The test window and full screen start from the desktop as it was, under the water before
// the list's picture (which has none of the desktop's hue) wipes in, and draw on until a key
// ends them.
TEST_F(SaverOnXvfb, TestWindowAndFullScreenStartFromTheDesktopAndEndOnAKey) {
    constexpr uint32_t kDesktop = 0xE06018;
    server_.paintDesktop(kDesktop);
    ASSERT_GT(shareInHueOf({kDesktop}), 0.0);
    for (KeyCase c : {KeyCase{"/t", "Escape"}, KeyCase{"/s", "space"}}) {
        SCOPED_TRACE(c.mode);
        pid_t pid = startRillmere(folder_, {c.mode});
        ASSERT_GT(pid, 0);
        unsigned long window = server_.waitForWindow(kTitle, 60);
        ASSERT_NE(window, 0u) << "the saver's window never appeared";
        double share = 0;
        int frames = 0;
        for (; frames < 3 && server_.waitForDrawing(window, 60); ++frames)
            share = std::max(share, shareInHueOf(server_.pixels(window)));
        EXPECT_EQ(frames, 3) << "the saver stopped drawing in its window";
        EXPECT_GT(share, 0.9) << "the scene does not show the desktop";
        // It is the key that ends it.
        EXPECT_TRUE(stillRunning(pid));
        EXPECT_TRUE(server_.typeInto(kTitle, c.key));
        EXPECT_EQ(waitForExit(pid, 60), 0);
    }
}

// The saver's command line is its own: with the music on, the engine takes only its "-import"
// and "-shuffle", so neither a help switch after the mode nor a stream's address prints the
// engine's usage.
TEST_F(SaverOnXvfb, TheMusicEngineTakesNothingFromTheSaversCommandLine) {
    source::config settings;
    settings.pictures().enabled = 0;
    settings.music().enabled = 1;
    settings.music().playMode = source::kPlayFileList;
    settings.music().files.append(folder_ + "/song.mp3");
    testsupport::writeBytes(folder_ + "/Rillmere.ini", settings.saveSections());
    const std::string output = folder_ + "/output.txt";
    pid_t pid = startRillmere(folder_, {"/t", "/help", "http://127.0.0.1:9/x.mp3"}, output);
    ASSERT_GT(pid, 0);
    unsigned long window = server_.waitForWindow(kTitle, 60);
    ASSERT_NE(window, 0u) << "the saver's window never appeared";
    EXPECT_TRUE(server_.waitForDrawing(window, 60));
    EXPECT_TRUE(server_.typeInto(kTitle, "Escape"));
    EXPECT_EQ(waitForExit(pid, 60), 0);
    const std::vector<uint8_t> bytes = testsupport::readBytes(output);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "");
}

// A preview without its window says why in a box, and a signal to end takes the box and the
// saver down at once (no waiting for the box's answer).
TEST_F(SaverOnXvfb, APreviewWithoutItsWindowShowsWhyUntilASignalEndsIt) {
    const std::string errors = folder_ + "/errors.txt";
    pid_t pid = startRillmere(folder_, {"/p"}, "/dev/null", errors);
    ASSERT_GT(pid, 0);
    const bool boxShown = server_.waitForWindow(kTitle, 60) != 0;
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid, 20), 128 + SIGTERM);
    const std::vector<uint8_t> said = testsupport::readBytes(errors);
    ASSERT_TRUE(boxShown) << "no message box; the saver said: " << std::string(said.begin(), said.end());
    EXPECT_EQ(std::string(said.begin(), said.end()),
              std::string(kTitle) + ": The preview needs the window to draw in.\n");
    bool boxGone = false;
    for (int i = 0; i < 20 && !boxGone; ++i) boxGone = server_.waitForWindow(kTitle, 1) == 0;
    EXPECT_TRUE(boxGone) << "the message box outlived the saver";
}

// Waits for drawing until the window shows a frame that is not all black from its pixel
// firstPixel on (row by row), and then one that differs from it; false when either did not
// come within the seconds given.
bool waitForMovingPicture(XServer& server, unsigned long window, int seconds, size_t firstPixel = 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto secondsLeft = [&until] {
        return static_cast<int>(
            std::chrono::ceil<std::chrono::seconds>(until - std::chrono::steady_clock::now()).count());
    };
    std::vector<uint32_t> first;
    while (secondsLeft() > 0 && server.waitForDrawing(window, secondsLeft())) {
        std::vector<uint32_t> now = server.pixels(window);
        bool lit = now.size() > firstPixel &&
                   std::any_of(now.begin() + firstPixel, now.end(), [](uint32_t p) { return p != 0; });
        if (first.empty() && lit)
            first = std::move(now);
        else if (!first.empty() && lit && now != first)
            return true;
    }
    return false;
}

// Full screen on a display of two X screens: a window on each, each drawn into from its own
// screen's desktop (orange on the first, blue on the second), all ended by one key.
TEST(SaverOnTwoScreens, FullScreenCoversEachScreen) {
    XServer server({"800x600x24", "640x480x24"});
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    server.paintDesktop(0xE06018, 0);
    server.paintDesktop(0x1860E0, 1);
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    testsupport::TempFolder home;
    writePatternBmp(home.path() + "/picture.bmp", 160, 120);
    writeSettings(home.path(), home.path() + "/picture.bmp", false);
    pid_t pid = startRillmere(home.path(), {"/s"});
    ASSERT_GT(pid, 0);
    const size_t sizes[] = {800 * 600, 640 * 480};
    for (int screen : {0, 1}) {
        SCOPED_TRACE(screen);
        unsigned long window = server.waitForWindow(kTitle, 60, screen);
        ASSERT_NE(window, 0u) << "no window of the saver on the screen";
        EXPECT_EQ(server.pixels(window).size(), sizes[screen]) << "the window does not cover the screen";
        double share = 0;
        for (int frames = 0; frames < 3 && server.waitForDrawing(window, 60); ++frames)
            share = std::max(share, screen == 0 ? shareInHueOf(server.pixels(window))
                                                : shareInHueOf(server.pixels(window), 0, 8, 16));
        EXPECT_GT(share, 0.9) << "the scene does not show the screen's own desktop";
        EXPECT_TRUE(waitForMovingPicture(server, window, 60));
    }
    EXPECT_TRUE(server.typeInto(kTitle, "space"));
    EXPECT_EQ(waitForExit(pid, 60), 0);
}

// A daemon's window of whichever visual: the scene moves there, input does not end it, the
// daemon's signal does.
TEST_F(SaverOnXvfb, DaemonWindowsOfEveryVisualShowTheMovingSceneUntilTheDaemonEndsIt) {
    writeSettings(folder_, folder_ + "/picture.bmp", true);
    struct VisualCase {
        const char* name;
        WindowKind kind;
        bool byRoot;  // "--root" with XSCREENSAVER_WINDOW, else "--window-id"
    };
    for (VisualCase c : {VisualCase{"default visual", WindowKind::Default, false},
                         VisualCase{"default visual, --root", WindowKind::Default, true},
                         VisualCase{"32-bit visual, --root", WindowKind::Argb, true},
                         VisualCase{"GL visual", WindowKind::GlVisual, false},
                         VisualCase{"visual without GL", WindowKind::VisualWithoutGl, false}}) {
        SCOPED_TRACE(c.name);
        unsigned long window = server_.createWindow(320, 240, c.kind);
        ASSERT_NE(window, 0u);
        setenv("XSCREENSAVER_WINDOW", std::to_string(window).c_str(), 1);
        pid_t pid = c.byRoot ? startRillmere(folder_, {"--root"})
                             : startRillmere(folder_, {"--window-id", std::to_string(window)});
        unsetenv("XSCREENSAVER_WINDOW");
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(waitForMovingPicture(server_, window, 60)) << "no moving picture in the window";
        // The daemon's window grows (a monitor's mode changed): the scene fills it again, below
        // the old height too.
        server_.resizeWindow(window, 480, 360);
        EXPECT_TRUE(waitForMovingPicture(server_, window, 60, 480 * 250)) << "the grown part stays black";
        EXPECT_TRUE(stillRunning(pid));
        kill(pid, SIGTERM);
        EXPECT_EQ(waitForExit(pid, 60), 0);
        server_.destroyWindow(window);
    }
}

// Where nothing can be drawn, the saver says so and fails instead of running on, drawing
// nowhere, or waiting on a message box nobody can answer.
TEST_F(SaverOnXvfb, AWindowNothingCanDrawIntoEndsTheSaverWithAnError) {
    unsigned long inputOnly = server_.createWindow(320, 240, WindowKind::NoPixels);
    unsigned long gone = server_.createWindow(320, 240);
    ASSERT_NE(inputOnly, 0u);
    ASSERT_NE(gone, 0u);
    server_.destroyWindow(gone);
    for (unsigned long window : {inputOnly, gone}) {
        SCOPED_TRACE(window == gone ? "window gone" : "input-only window");
        pid_t pid = startRillmere(folder_, {"--window-id", std::to_string(window)});
        ASSERT_GT(pid, 0);
        int code = waitForExit(pid, 60);
        EXPECT_GT(code, 0);
        EXPECT_LT(code, 128) << "it should end by itself, not by a signal";
    }
}

// The settings panel's preview area: the saver draws there and ends when the panel closes it,
// at whatever point of the saver's start that comes, as quietly as once it draws. (A window
// already gone when the saver first looks is one that never was, as in the test above.)
TEST_F(SaverOnXvfb, APreviewEndsCleanlyWhereverInItsStartItsWindowCloses) {
    enum class Step { Watched, CoveredByAChild, Drawn };
    struct CloseCase {
        const char* name;
        WindowKind kind;
        Step step;
    };
    for (CloseCase c :
         {CloseCase{"once the saver follows the window", WindowKind::Default, Step::Watched},
          CloseCase{"once the saver put its own child in", WindowKind::VisualWithoutGl, Step::CoveredByAChild},
          CloseCase{"once it draws", WindowKind::Default, Step::Drawn}}) {
        SCOPED_TRACE(c.name);
        unsigned long window = server_.createWindow(200, 150, c.kind);
        ASSERT_NE(window, 0u);
        pid_t pid = startRillmere(folder_, {"/p", std::to_string(window)});
        ASSERT_GT(pid, 0);
        bool reached = c.step == Step::Watched           ? server_.waitUntilWatched(window, 60)
                       : c.step == Step::CoveredByAChild ? server_.waitForChild(window, 60)
                                                         : server_.waitForDrawing(window, 60);
        EXPECT_TRUE(reached) << "the saver never got there";
        EXPECT_TRUE(stillRunning(pid));
        server_.destroyWindow(window);
        EXPECT_EQ(waitForExit(pid, 60), 0);
    }
}

}  // namespace
