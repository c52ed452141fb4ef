/*
 * Checks the SDL display backend through its public calls alone, each test opening a backend of
 * its own with the same option set. Surfaces are handled by number: createSurface gives zero or
 * more on success and -1 on failure, and surfaceInfo, makeCurrent, pixelTarget and present then
 * take that number. The tests cover GL surfaces, surfaces drawn as pixels, black ones and a
 * refused foreign window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display/sdl/SdlDisplayBackend.h"

using namespace platform;

namespace {

// SDL's offscreen driver: real GL contexts without a display.
TEST(SdlBackend, OffscreenSurfacesCarryTheirOwnGlContexts) {
    SdlDisplayBackend backend(SdlBackendOptions{true});
    std::string error;
    ASSERT_TRUE(backend.open(error)) << error;
    EXPECT_FALSE(backend.displays().empty());

    SurfaceRequest request;
    request.kind = SurfaceKind::Offscreen;
    request.drawing = Drawing::Gl;
    request.width = 96;
    request.height = 64;
    int first = backend.createSurface(request, error);
    ASSERT_GE(first, 0) << error;
    // The request is reused, so the second surface keeps kind, drawing and the height of 64; only
    // the width differs, which shows below whether the two sizes are kept apart.
    request.width = 32;
    int second = backend.createSurface(request, error);
    ASSERT_GE(second, 0) << error;
    EXPECT_NE(first, second);

    SurfaceInfo info = backend.surfaceInfo(first);
    EXPECT_TRUE(info.hasGl);
    EXPECT_EQ(info.width, 96);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(backend.surfaceInfo(second).width, 32);
    EXPECT_TRUE(backend.makeCurrent(first));
    EXPECT_TRUE(backend.makeCurrent(second));
    backend.present(second);

    backend.destroySurface(first);
    // A destroyed number must still be accepted in queries and answer as having nothing, while the
    // other surface's context goes on working.
    EXPECT_FALSE(backend.surfaceInfo(first).hasGl);
    EXPECT_FALSE(backend.makeCurrent(first));
    EXPECT_TRUE(backend.makeCurrent(second));
    backend.close();
}

// The offscreen driver's GL is Mesa's llvmpipe here: Best draws as pixels, as asking for them
// does, in memory of the surface's own size.
TEST(SdlBackend, OnASoftwareDriverBestDrawsAsPixelsIntoTheWindowsOwnMemory) {
    SdlDisplayBackend backend(SdlBackendOptions{true});
    std::string error;
    ASSERT_TRUE(backend.open(error)) << error;
    for (Drawing drawing : {Drawing::Best, Drawing::Pixels}) {
        SurfaceRequest request;
        request.kind = SurfaceKind::Offscreen;
        request.drawing = drawing;
        request.width = 96;
        request.height = 64;
        const int surface = backend.createSurface(request, error);
        ASSERT_GE(surface, 0) << error;
        const SurfaceInfo info = backend.surfaceInfo(surface);
        EXPECT_FALSE(info.hasGl);
        EXPECT_TRUE(info.hasPixels);
        EXPECT_FALSE(backend.makeCurrent(surface));
        const render::PixelTarget target = backend.pixelTarget(surface);
        // Asserted, not expected, because the loop below writes through this pointer.
        ASSERT_NE(target.pixels, nullptr);
        EXPECT_EQ(target.width, 96);
        EXPECT_EQ(target.height, 64);
        // Rows may be padded: 96 pixels of 4 bytes need 384 bytes, and a larger pitch is fine, so
        // rows are stepped by pitch and not by width.
        EXPECT_GE(target.pitchBytes, 96 * 4);
        // Every pixel is ours to write, up to the last row's end.
        for (int y = 0; y < target.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.pixels) + y * target.pitchBytes),
                        target.width, 0x00FF8000u);
        backend.present(surface);
        backend.destroySurface(surface);
        EXPECT_EQ(backend.pixelTarget(surface).pixels, nullptr);
    }
}

TEST(SdlBackend, ABlackDisplayCoversItWithoutAContext) {
    SdlDisplayBackend backend(SdlBackendOptions{true});
    std::string error;
    ASSERT_TRUE(backend.open(error)) << error;
    DisplayInfo display = backend.displays().at(0);
    // No size is given; the surface has to take the display's.
    SurfaceRequest request;
    request.kind = SurfaceKind::Black;
    int black = backend.createSurface(request, error);
    ASSERT_GE(black, 0) << error;
    SurfaceInfo info = backend.surfaceInfo(black);
    EXPECT_FALSE(info.hasGl);
    EXPECT_EQ(info.width, display.width);
    EXPECT_EQ(info.height, display.height);
    EXPECT_FALSE(backend.makeCurrent(black));
}

TEST(SdlBackend, ForeignWindowsNeedAnX11Display) {
    SdlDisplayBackend backend(SdlBackendOptions{true});
    std::string error;
    ASSERT_TRUE(backend.open(error)) << error;
    SurfaceRequest request;
    request.kind = SurfaceKind::Foreign;
    request.foreignWindow = 12345;
    EXPECT_EQ(backend.createSurface(request, error), -1);
    // The refusal has to name its reason in the error text, not just return -1.
    EXPECT_NE(error.find("X11"), std::string::npos);
}

}  // namespace
