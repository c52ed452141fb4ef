// Frames drawn as pixels into a window of ours on a real X server: each one presented reaches
// the window whole, one after another, also after the window was resized.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "XServer.h"
#include "platform/display/sdl/SdlDisplayBackend.h"

using namespace platform;

namespace {

// Rows are found by stepping pitchBytes from the start of the buffer, since a row may take more
// than width * 4 bytes; only its first width pixels are written.
void fill(const render::PixelTarget& target, uint32_t rgb) {
    for (int y = 0; y < target.height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + y * target.pitchBytes),
                    target.width, rgb);
}

// Until the window shows the colour everywhere (the server takes the pixels in its own time).
bool shows(saverhost_test::XServer& server, unsigned long window, uint32_t rgb) {
    // Takes at most 20 looks, waiting for drawing after each failed one. An empty read counts as
    // not shown yet, because all_of over no pixels would be true.
    for (int wait = 0; wait < 20; ++wait) {
        const std::vector<uint32_t> pixels = server.pixels(window);
        if (!pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [rgb](uint32_t p) { return p == rgb; }))
            return true;
        server.waitForDrawing(window, 1);
    }
    return false;
}

TEST(PixelPresent, EveryFramePresentedReachesTheWindowWhole) {
    saverhost_test::XServer server;
    ASSERT_TRUE(server.ok());
    // Both variables must be set before open, since SDL chooses its driver and display when its
    // video part starts.
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    {
        // The inner block ends the backend's life while the X server still runs and before the
        // variables are unset.
        SdlDisplayBackend backend;
        std::string error;
        ASSERT_TRUE(backend.open(error)) << error;
        SurfaceRequest request;
        request.kind = SurfaceKind::TestWindow;
        request.drawing = Drawing::Pixels;
        request.width = 160;
        request.height = 120;
        request.title = "frames";
        request.vsync = false;
        const int surface = backend.createSurface(request, error);
        ASSERT_GE(surface, 0) << error;
        backend.show(surface);
        const unsigned long window = server.waitForWindow("frames", 30);
        ASSERT_NE(window, 0u);
        const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
        // Neighbouring colours differ, so a window still holding the previous frame can't pass for
        // the new one.
        for (uint32_t colour : colours) {
            SCOPED_TRACE(colour);
            // The target is fetched again for every frame; after a resize, one kept from before
            // would have the old size and pitch.
            const render::PixelTarget target = backend.pixelTarget(surface);
            ASSERT_NE(target.pixels, nullptr);
            EXPECT_EQ(target.width, 160);
            fill(target, colour);
            backend.present(surface);
            EXPECT_TRUE(shows(server, window, colour));
        }
        server.resizeWindow(window, 200, 90);
        InputEvent event;
        bool resized = false;
        // Up to 100 waits of 50 ms, about five seconds. The queue is drained before each wait, and
        // resized stays true whatever events follow the one sought.
        for (int wait = 0; wait < 100 && !resized; ++wait) {
            while (backend.pollEvent(event)) resized = resized || event.kind == InputKind::Resized;
            if (!resized) backend.waitEvent(50);
        }
        EXPECT_TRUE(resized);
        // The channels of 0x102030 all differ, so swapped channels would show here, as they would
        // not in the grey 0x808080.
        for (uint32_t colour : {0x808080u, 0x102030u}) {
            const render::PixelTarget target = backend.pixelTarget(surface);
            ASSERT_NE(target.pixels, nullptr);
            EXPECT_EQ(target.width, 200);
            EXPECT_EQ(target.height, 90);
            fill(target, colour);
            backend.present(surface);
            EXPECT_TRUE(shows(server, window, colour)) << colour;
        }
        backend.close();
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
}

}  // namespace
