// The scene drawn and read back on both devices: GL (llvmpipe through SDL's offscreen driver)
// and the CPU device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "Fixtures.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/soft/SoftRenderDevice.h"
#include "screensaver/scene/Camera.h"
#include "screensaver/scene/DrawPictures.h"
#include "screensaver/scene/LightState.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/scene/SceneDevice.h"
#include "screensaver/scene/WaterScene.h"
#include "screensaver/water/TileLayout.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {
namespace {

namespace render = platform::render;

constexpr int kWidth = 320, kHeight = 240;

enum class DeviceKind { Gl, Soft };

std::string kindName(const testing::TestParamInfo<DeviceKind>& info) {
    return info.param == DeviceKind::Gl ? "Gl" : "Soft";
}

class SceneRender : public testing::TestWithParam<DeviceKind> {
protected:
    void SetUp() override {
        const render::DeviceSize size{kWidth, kHeight, kWidth, kHeight};
        if (GetParam() == DeviceKind::Gl) {
            context_ = render::OffscreenContext::create(kWidth, kHeight);
            ASSERT_TRUE(context_);
            context_->makeCurrent();
            device_ = render::RenderDevice::create(size);
        } else {
            device_ = render::SoftRenderDevice::create(size);
        }
        ASSERT_TRUE(device_);
        prepareSceneDevice(*device_, light_);
    }
    void TearDown() override {
        device_.reset();
        context_.reset();
    }

    // One frame as the saver draws a unit.
    void drawFrame(WaterScene& scene, float dt) {
        ASSERT_FALSE(render::failed(drawSceneFrame(*device_, &scene, light_, dt)));
    }

    std::vector<uint8_t> pixels() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_FALSE(render::failed(device_->readBack(rgba, w, h)));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        return rgba;
    }

    // A calm surface whose wipe levels all stand half way.
    static void halfWayWipe(WaterSurface& surface) {
        surface.init(kWidth, kHeight, 60, 0, 0);
        for (ColorCell& cell : surface.colorCells) cell.color = surface.packColor(0.5f);
    }
    // A red back and a blue front picture of one size.
    void buildRedAndBlue(uint32_t width, uint32_t height, PictureTiles& back, PictureTiles& front) {
        const float aspect = static_cast<float>(kWidth) / kHeight;
        back.build(*device_, watertest::solid(width, height, 255, 0, 0), aspect, "red");
        front.build(*device_, watertest::solid(width, height, 0, 0, 255), aspect, "blue");
    }
    // Both pictures over the calm surface through the saver's camera, as one unit's frame.
    // backLeftOut: the back slot knows the front is drawn over it, and leaves out what it covers.
    std::vector<uint8_t> drawBothPictures(WaterSurface& surface, const PictureTiles& back, const PictureTiles& front,
                                          bool backLeftOut = false) {
        const Camera camera = makeCamera(surface.worldWidth, static_cast<float>(kWidth) / kHeight);
        device_->setTransform(render::TransformType::World, camera.world);
        device_->setTransform(render::TransformType::View, camera.view);
        device_->setTransform(render::TransformType::Projection, camera.projection);
        device_->clear(0xFF00FF00);
        EXPECT_FALSE(render::failed(device_->beginScene()));
        prepareFrameState(*device_);
        EXPECT_FALSE(render::failed(drawPictures(*device_, surface, back, SlotAlpha::TextureAlpha, backLeftOut)));
        EXPECT_FALSE(render::failed(drawPictures(*device_, surface, front, SlotAlpha::Modulate)));
        EXPECT_FALSE(render::failed(device_->endScene()));
        return pixels();
    }

    std::unique_ptr<render::OffscreenContext> context_;
    std::unique_ptr<render::RenderDevice> device_;
    LightState light_;
};

// Half-level wipe: both pictures half and half, the other way round in phase 2.
TEST_P(SceneRender, LevelOneHalfMixesBothPicturesInEitherPhase) {
    WaterSurface surface;
    halfWayWipe(surface);
    PictureTiles back, front;
    buildRedAndBlue(64, 48, back, front);
    // Front alpha 127/255 in phase 1, 128/255 (its complement) in phase 2.
    for (int phase : {1, 2}) {
        surface.phase = phase;
        const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
        const float frontShare = phase == 1 ? 127.0f / 255 : 128.0f / 255;
        for (int y : {10, kHeight / 2, kHeight - 10})
            for (int x : {10, kWidth / 2, kWidth - 10}) {
                const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
                SCOPED_TRACE(testing::Message() << "phase " << phase << " at " << x << "," << y);
                EXPECT_NEAR(p[0], 255 * (1 - frontShare), 1.5);
                EXPECT_NEAR(p[1], 0, 1.0);
                EXPECT_NEAR(p[2], 255 * frontShare, 1.5);
            }
    }
}

// Where the wipe has finished or not yet begun one slot hides the other entirely, and only
// it may show, whichever phase the show is in.
TEST_P(SceneRender, AFinishedOrUnbegunWipeShowsOnePictureOnly) {
    struct Case {
        int phase;
        float level;
        bool frontShows;
    };
    for (const Case c : {Case{1, 1.0f, true}, Case{1, 0.0f, false}, Case{2, 1.0f, false}, Case{2, 0.0f, true}}) {
        WaterSurface surface;
        surface.init(kWidth, kHeight, 60, 0, 0);
        surface.phase = c.phase;
        for (ColorCell& cell : surface.colorCells) cell.color = surface.packColor(c.level);
        PictureTiles back, front;
        buildRedAndBlue(640, 480, back, front);
        const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
        int wrong = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            wrong += c.frontShows ? rgba[i] != 0 || rgba[i + 2] != 255 : rgba[i] != 255 || rgba[i + 2] != 0;
        EXPECT_EQ(wrong, 0) << "phase " << c.phase << " level " << c.level;
    }
}

// After a change the wipe's border cells keep their first colour, which in the second
// phase hides the front picture: where the rim shows, the front must still fade out there,
// even though every interior cell shows it fully.
TEST_P(SceneRender, TheSecondPhaseRimFadesTheOpaqueFrontOut) {
    WaterSurface surface;
    surface.init(kWidth, kHeight, 61, 0, 0);  // the rows' span ends part way into the rim rows
    surface.phase = 2;
    for (int32_t r = 1; r <= surface.rows - 2; ++r)
        for (int32_t k = 1; k <= surface.columns - 2; ++k)
            surface.colorCells[surface.cellIndex(r, k)].color = surface.packColor(0.0f);
    ASSERT_LT(surface.rowOffset, 0.8f) << "no rim row on screen at this size";
    PictureTiles back, front;
    buildRedAndBlue(640, 480, back, front);
    const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
    const auto blue = [&](int x, int y) { return int(rgba[(size_t(y) * kWidth + x) * 4 + 2]); };
    EXPECT_EQ(blue(kWidth / 2, kHeight / 2), 255);
    EXPECT_LT(blue(kWidth / 2, 0), 250);
    EXPECT_LT(blue(kWidth / 2, kHeight - 1), 250);
}

// A wipe under way leaves out, cell by cell, what cannot show: the front where the wipe hides
// it, the back under an opaque front. A patchwork of hidden, opaque and half-shown cells,
// rim included, looks the same as when the back is drawn whole, in either phase.
TEST_P(SceneRender, CellsLeftOutOfAWipeWouldNotHaveShown) {
    WaterSurface surface;
    surface.init(kWidth, kHeight, 61, 0, 0);
    const float levels[] = {0.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.25f};
    for (int32_t r = 0; r < surface.rows; ++r)
        for (int32_t k = 0; k < surface.columns; ++k)
            surface.colorCells[surface.cellIndex(r, k)].color = surface.packColor(levels[(r / 3 + k / 2) % 6]);
    PictureTiles back, front;
    buildRedAndBlue(640, 480, back, front);
    for (int phase : {1, 2}) {
        SCOPED_TRACE(phase);
        surface.phase = phase;
        const std::vector<uint8_t> whole = drawBothPictures(surface, back, front);
        const std::vector<uint8_t> leftOut = drawBothPictures(surface, back, front, true);
        size_t differing = 0, red = 0, blue = 0;
        for (size_t i = 0; i < whole.size(); i += 4) {
            differing += std::memcmp(&whole[i], &leftOut[i], 4) != 0;
            red += whole[i] == 255 && whole[i + 2] == 0;
            blue += whole[i] == 0 && whole[i + 2] == 255;
        }
        EXPECT_EQ(differing, 0u);
        // Each picture shows alone somewhere, so each slot left some cells out.
        EXPECT_GT(red, whole.size() / 4 / 10);
        EXPECT_GT(blue, whole.size() / 4 / 10);
    }
}

// A picture of several tiles during a wipe: where neighbouring tiles' sub-grids overlap the
// front picture must be blended once, not twice, or every tile seam shows as a line.
TEST_P(SceneRender, AWipeShowsNoLinesAtTileSeams) {
    WaterSurface surface;
    halfWayWipe(surface);
    surface.phase = 1;
    PictureTiles back, front;
    buildRedAndBlue(640, 480, back, front);
    ASSERT_GT(front.layout().tileColumns, 1u);
    ASSERT_GT(front.layout().tileRows, 1u);
    const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
    int worst = 0, worstX = 0, worstY = 0;
    for (int y = 2; y < kHeight - 2; ++y)
        for (int x = 2; x < kWidth - 2; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            const int off = std::abs(int(p[2]) - 127);
            if (off > worst) worst = off, worstX = x, worstY = y;
        }
    EXPECT_LE(worst, 2) << "blue off by " << worst << " at " << worstX << "," << worstY;
}

// Where the water moves a point, the picture there is seen from where the point rests: a
// point seen one cell to the right and half a cell down shows the picture that far up-left.
TEST_P(SceneRender, APixelShowsThePictureFromWhereTheWaterMovedItsPoint) {
    WaterSurface surface;
    surface.init(kWidth, kHeight, 60, 0, 0);
    for (int32_t r = 1; r <= surface.rows - 2; ++r)
        for (int32_t k = 1; k <= surface.columns - 2; ++k) {
            render::Vertex& work = surface.workVertices[surface.cellIndex(r, k)];
            work.x += 1.0f;
            work.z += 0.5f;
        }
    Picture ramps = watertest::solid(kWidth, kHeight, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &ramps.rgb[(size_t(y) * kWidth + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
        }
    PictureTiles back, front;
    back.build(*device_, ramps, static_cast<float>(kWidth) / kHeight, "ramps");
    const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
    const float cell = static_cast<float>(kWidth) / surface.worldWidth;  // pixels per world unit
    double worst = 0;
    for (int y = 40; y < kHeight - 40; y += 7)
        for (int x = 40; x < kWidth - 40; x += 7) {
            const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            worst = std::max(worst, std::abs(p[0] - (x - cell) * 255.0 / (kWidth - 1)));
            worst = std::max(worst, std::abs(p[1] - (y - 0.5 * cell) * 255.0 / (kHeight - 1)));
        }
    EXPECT_LE(worst, 1.5);
}

// The highlight: the material's specular colour where the surface mirrors the light into
// the eye (under the eye, the light straight down), none far from there.
TEST_P(SceneRender, TheHighlightShowsTheMaterialsSpecularColourUnderTheEye) {
    render::Material material;
    material.diffuse = {0, 0, 0, 1};
    material.specular = {0.2f, 0.4f, 0.6f, 1};
    material.power = 500;
    device_->setMaterial(material);
    WaterSurface surface;
    surface.init(kWidth, kHeight, 60, 0, 0);
    PictureTiles back, front;
    back.build(*device_, watertest::solid(kWidth, kHeight, 0, 0, 0), static_cast<float>(kWidth) / kHeight, "black");
    const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
    const uint8_t* centre = &rgba[(size_t(kHeight / 2) * kWidth + kWidth / 2) * 4];
    for (int c = 0; c < 3; ++c) {
        const double full = 255 * (0.2 + 0.2 * c);
        EXPECT_GE(centre[c], 0.85 * full) << "channel " << c;
        EXPECT_LE(centre[c], full + 1) << "channel " << c;
    }
    const uint8_t* corner = &rgba[(size_t(10) * kWidth + 10) * 4];
    EXPECT_LT(corner[0] + corner[1] + corner[2], 6);
}

// A tiny picture is magnified 80 times: each slot must still reach the screen's edges,
// where filtering fades its outer texels into the tile's margin.
TEST_P(SceneRender, ATinyPictureCoversTheWholeScreen) {
    WaterSurface surface;
    halfWayWipe(surface);
    surface.phase = 1;
    PictureTiles back, front;
    buildRedAndBlue(4, 3, back, front);
    const std::vector<uint8_t> rgba = drawBothPictures(surface, back, front);
    int wrong = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        wrong += std::abs(int(rgba[i]) - 128) > 2 || rgba[i + 1] != 0 || std::abs(int(rgba[i + 2]) - 127) > 2;
    EXPECT_EQ(wrong, 0) << "of " << kWidth * kHeight << " pixels";
}

TEST_P(SceneRender, ACalmUnlitStartShowsThePaddedPictureTexelForPixel) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const Picture picture = watertest::speckled(300, 240);  // padded to 320 x 240 with bars of 10
    watertest::writeBmp(dir / "speckled.bmp", picture);
    WaterScene scene([](Picture&) { return false; });  // no desktop
    scene.setWaitForPictures(true);
    scene.init(dir / "speckled.bmp" + std::string(1, '\0') + std::string(1, '\0'), false, WaterSettings{0, 0, 26, 60});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    device_->clear(0xFF00FF00);
    drawFrame(scene, 0);
    ASSERT_EQ(scene.frontSlot()->source(), dir / "speckled.bmp");
    ASSERT_EQ(scene.frontSlot()->layout().tileColumns, 2u);
    const std::vector<uint8_t> rgba = pixels();

    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* got = &rgba[(size_t(y) * kWidth + x) * 4];
            uint8_t expected[3] = {0, 0, 0};
            if (x >= 10 && x < 310) {
                const uint8_t* px = &picture.rgb[(size_t(y) * 300 + (x - 10)) * 3];
                std::copy(px, px + 3, expected);
            }
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got[c]) - int(expected[c])));
        }
    EXPECT_LE(worst, 1);
}

TEST_P(SceneRender, RipplesAndTheLightChangeThePictureOverTime) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    const Picture picture = watertest::speckled(320, 240);
    watertest::writeBmp(dir / "p.bmp", picture);
    WaterScene scene([](Picture&) { return false; });
    scene.setWaitForPictures(true);
    scene.init(dir / "p.bmp" + std::string(2, '\0'), false, WaterSettings{1, 1, 26, 60});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    for (int frame = 0; frame < 90; ++frame) drawFrame(scene, 1.0f / 30);
    const std::vector<uint8_t> rgba = pixels();
    int changed = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        changed += std::abs(int(rgba[size_t(i) * 4]) - int(picture.rgb[size_t(i) * 3])) > 8;
    EXPECT_GT(changed, kWidth * kHeight / 50);
}

// Where the waves uncover what the mesh covered before (a picture's edge inside the screen),
// the frame shows black there, not what the back buffer held before.
TEST_P(SceneRender, TheRimUncoveredByTheWavesIsBlack) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    watertest::writeBmp(dir / "p.bmp", watertest::solid(320, 240, 200, 200, 200));
    WaterScene scene([](Picture&) { return false; });
    scene.setWaitForPictures(true);
    scene.init(dir / "p.bmp" + std::string(2, '\0'), false, WaterSettings{0, 1, 26, 60});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    int stale = 0;
    for (int frame = 0; frame < 240 && stale == 0; ++frame) {
        device_->clear(0xFF00FF00);  // what an undefined back buffer may hold
        drawFrame(scene, 1.0f / 30);
        const std::vector<uint8_t> rgba = pixels();
        for (size_t i = 0; i < rgba.size(); i += 4) stale += rgba[i] == 0 && rgba[i + 1] == 255 && rgba[i + 2] == 0;
    }
    EXPECT_EQ(stale, 0);
}

// A picture that fills the screen keeps filling it to the last pixel while the waves break on
// the border: the mesh's edge moves along the screen's edge only, never inwards.
TEST_P(SceneRender, AFullScreenPictureKeepsTheScreensEdgeWhileTheWavesReachIt) {
    testsupport::TempFolder dir{testsupport::Redirect::None};
    watertest::writeBmp(dir / "p.bmp", watertest::solid(kWidth, kHeight, 200, 200, 200));
    WaterScene scene([](Picture&) { return false; });
    scene.setWaitForPictures(true);
    scene.init(dir / "p.bmp" + std::string(2, '\0'), false, WaterSettings{0, 1, 26, 60});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    const auto dark = [](const std::vector<uint8_t>& rgba, int x, int y) {
        return rgba[(size_t(y) * kWidth + size_t(x)) * 4] < 32;
    };
    int uncovered = 0;
    for (int frame = 0; frame < 240; ++frame) {
        drawFrame(scene, 1.0f / 30);
        const std::vector<uint8_t> rgba = pixels();
        for (int x = 0; x < kWidth; ++x) uncovered += dark(rgba, x, 0) + dark(rgba, x, kHeight - 1);
        for (int y = 0; y < kHeight; ++y) uncovered += dark(rgba, 0, y) + dark(rgba, kWidth - 1, y);
    }
    EXPECT_EQ(uncovered, 0) << "edge pixels left black by the waves over 240 frames";
}

// A window of another shape than the screen (a resized test window) shows the desktop in the
// desktop's own shape, bars above and below, as it shows every picture.
TEST_P(SceneRender, AWindowOfAnotherShapeShowsTheDesktopInItsOwnShape) {
    const render::DeviceSize size{kWidth, kHeight, 640, 360};  // a 4:3 window on a 16:9 screen
    device_ = GetParam() == DeviceKind::Gl ? render::RenderDevice::create(size)
                                           : render::SoftRenderDevice::create(size);
    ASSERT_TRUE(device_);
    prepareSceneDevice(*device_, light_);
    WaterScene scene([](Picture& desktop) {
        desktop = watertest::solid(kWidth, kWidth * 9 / 16, 200, 100, 50);
        return true;
    });
    scene.setWaitForPictures(true);
    scene.init(std::string(), false, WaterSettings{0, 0, 26, 60});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    drawFrame(scene, 0);
    const std::vector<uint8_t> rgba = pixels();
    const int top = (kHeight - kWidth * 9 / 16) / 2;  // 30 rows of bar
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            const bool desktop = y >= top && y < kHeight - top;
            wrong += std::abs(p[0] - (desktop ? 200 : 0)) > 2 || std::abs(p[2] - (desktop ? 50 : 0)) > 2;
        }
    EXPECT_EQ(wrong, 0);
}

// The show's slots, change by change, once each change's picture has reached the device.
class PictureShow : public SceneRender {
protected:
    std::string list(std::initializer_list<std::string> names) {
        std::string block;
        uint8_t shade = 10;
        for (const std::string& name : names) {
            watertest::writeBmp(dir_ / name, watertest::solid(8, 6, shade, shade, shade));
            shade = static_cast<uint8_t>(shade + 40);
            block += dir_ / name;
            block += '\0';
        }
        return block.empty() ? block : block + '\0';
    }
    void waitForNextPicture(WaterScene& scene) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!scene.nextPictureReady() && std::chrono::steady_clock::now() < deadline) {
            drawFrame(scene, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(scene.nextPictureReady());
    }
    std::string name(const PictureTiles* slot) {
        if (slot->empty()) return "-";
        const std::string& source = slot->source();
        return source == "desktop" ? "D" : std::filesystem::path(source).stem().string();
    }
    // The front slot at the start and after each change.
    std::vector<std::string> fronts(WaterScene& scene, int changes) {
        waitForNextPicture(scene);
        std::vector<std::string> seen{name(scene.frontSlot())};
        for (int i = 0; i < changes; ++i) {
            waitForNextPicture(scene);
            scene.changePicture();
            seen.push_back(name(scene.frontSlot()));
        }
        return seen;
    }
    static bool desktop(Picture& p) {
        p = watertest::solid(16, 12, 200, 100, 50);
        return true;
    }
    static bool noDesktop(Picture&) { return false; }

    testsupport::TempFolder dir_{testsupport::Redirect::None};
};

using Sequence = std::vector<std::string>;

TEST_P(PictureShow, OnePictureAlternatesWithTheDesktop) {
    WaterScene scene(desktop);
    scene.init(list({"a.bmp"}), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    waitForNextPicture(scene);
    EXPECT_EQ(name(scene.backSlot()), "a");
    EXPECT_EQ(fronts(scene, 6), (Sequence{"D", "a", "D", "a", "D", "a", "D"}));
}

TEST_P(PictureShow, SeveralPicturesComeInListOrderThenTheDesktop) {
    WaterScene scene(desktop);
    scene.init(list({"a.bmp", "b.bmp", "c.bmp"}), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    // Each picture once per round: the first wipe's picture is not shown again.
    EXPECT_EQ(fronts(scene, 8), (Sequence{"D", "a", "b", "c", "D", "a", "b", "c", "D"}));
}

TEST_P(PictureShow, AnEmptyListKeepsTheDesktop) {
    WaterScene scene(desktop);
    scene.init(std::string(), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    waitForNextPicture(scene);
    EXPECT_EQ(name(scene.backSlot()), "D");
    EXPECT_EQ(fronts(scene, 3), (Sequence{"D", "D", "D", "D"}));
}

TEST_P(PictureShow, WithoutTheDesktopTheListFillsBothSlots) {
    WaterScene scene(noDesktop);
    scene.init(list({"a.bmp", "b.bmp", "c.bmp"}), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    waitForNextPicture(scene);
    EXPECT_EQ(name(scene.backSlot()), "b");
    // The round wraps to the first picture, not to the last but one.
    EXPECT_EQ(fronts(scene, 7), (Sequence{"a", "b", "c", "a", "b", "c", "a", "b"}));
    WaterScene single(noDesktop);
    single.init(list({"a.bmp"}), false, WaterSettings{});
    ASSERT_FALSE(render::failed(single.restore(device_.get(), false)));
    EXPECT_EQ(fronts(single, 2), (Sequence{"a", "a", "a"}));
}

TEST_P(PictureShow, WithoutTheDesktopOrAListNothingIsDrawn) {
    WaterScene scene(noDesktop);
    scene.init(std::string(), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    device_->clear(0xFF102030);
    EXPECT_EQ(fronts(scene, 2), (Sequence{"-", "-", "-"}));
    drawFrame(scene, 0.016f);
    const std::vector<uint8_t> rgba = pixels();
    EXPECT_EQ(rgba[0], 0x10);
    EXPECT_EQ(rgba[2], 0x30);
}

// An entry that cannot be shown is passed over for the next one of the round, at the start
// as at a change; a round of nothing but failures keeps what the slots hold, and ends.
TEST_P(PictureShow, PicturesThatCannotBeShownArePassedOver) {
    std::string block = list({"a.bmp", "b.bmp"});
    block.insert(0, dir_ / "gone.jpg" + std::string(1, '\0'));
    watertest::writeBytes(dir_ / "bitmap.jpg", watertest::bmp24(watertest::solid(4, 4, 1, 2, 3)));
    block.insert(block.size() - 1, dir_ / "bitmap.jpg" + std::string(1, '\0'));  // gone, a, b, bitmap
    WaterScene withDesktop(desktop);
    withDesktop.init(block, false, WaterSettings{});
    ASSERT_FALSE(render::failed(withDesktop.restore(device_.get(), false)));
    EXPECT_EQ(fronts(withDesktop, 6), (Sequence{"D", "a", "b", "D", "a", "b", "D"}));

    WaterScene alone(noDesktop);
    alone.init(block, false, WaterSettings{});
    ASSERT_FALSE(render::failed(alone.restore(device_.get(), false)));
    EXPECT_EQ(fronts(alone, 4), (Sequence{"a", "b", "a", "b", "a"}));

    const std::string broken = dir_ / "gone.jpg" + std::string(1, '\0') + dir_ / "bitmap.jpg" + std::string(2, '\0');
    WaterScene nothing(noDesktop);
    nothing.init(broken, false, WaterSettings{});
    ASSERT_FALSE(render::failed(nothing.restore(device_.get(), false)));
    EXPECT_EQ(fronts(nothing, 2), (Sequence{"-", "-", "-"}));
    WaterScene desktopOnly(desktop);
    desktopOnly.init(broken, false, WaterSettings{});
    ASSERT_FALSE(render::failed(desktopOnly.restore(device_.get(), false)));
    EXPECT_EQ(fronts(desktopOnly, 2), (Sequence{"D", "D", "D"}));
}

TEST_P(PictureShow, ARestoreAfterADeviceLossStartsTheRoundOver) {
    int captures = 0;
    WaterScene scene([&](Picture& p) {
        ++captures;
        return desktop(p);
    });
    scene.init(list({"a.bmp", "b.bmp", "c.bmp"}), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    EXPECT_EQ(fronts(scene, 3), (Sequence{"D", "a", "b", "c"}));
    scene.release();
    EXPECT_EQ(scene.clock().dropClock, 2.0f);
    EXPECT_EQ(scene.clock().dropCount, 0u);
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    EXPECT_EQ(captures, 1);  // the desktop is taken once per scene
    EXPECT_EQ(scene.surface()->phase, 1);
    waitForNextPicture(scene);
    EXPECT_EQ(name(scene.backSlot()), "a");
    EXPECT_EQ(fronts(scene, 3), (Sequence{"D", "a", "b", "c"}));
}

TEST_P(PictureShow, RandomOrderDrawsFromTheListAndTheDesktopWithRepeats) {
    WaterScene scene(desktop);
    scene.init(list({"a.bmp", "b.bmp"}), true, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), false)));
    const Sequence seen = fronts(scene, 60);  // a picture's chance of never coming: (2/3)^60
    std::map<std::string, int> counts;
    int repeats = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        ++counts[seen[i]];
        repeats += i > 0 && seen[i] == seen[i - 1];
    }
    EXPECT_EQ(counts.size(), 3u) << "only " << counts.begin()->first;
    EXPECT_GT(counts["D"], 1);  // the desktop comes again after the start
    EXPECT_GT(repeats, 0);
}

TEST_P(PictureShow, APreviewShowsTheBuiltInPicturesAndTakesNoDesktop) {
    const std::string previous = std::filesystem::current_path();
    watertest::writeBytes(dir_ / "image1.jpg", watertest::jpegOf(watertest::solid(32, 24, 250, 0, 0), dir_));
    watertest::writeBytes(dir_ / "image2.jpg", watertest::jpegOf(watertest::solid(32, 24, 0, 0, 250), dir_));
    std::filesystem::current_path(dir_.path());
    bool captured = false;
    WaterScene scene([&](Picture&) { return captured = true; });
    scene.init(list({"a.bmp"}), false, WaterSettings{});
    ASSERT_FALSE(render::failed(scene.restore(device_.get(), true)));
    std::filesystem::current_path(previous);
    EXPECT_FALSE(captured);
    EXPECT_EQ(scene.backSlot()->source(), "image1.jpg");
    EXPECT_EQ(scene.frontSlot()->source(), "image2.jpg");
    scene.changePicture();
    EXPECT_EQ(scene.frontSlot()->source(), "image1.jpg");
    EXPECT_EQ(scene.backSlot()->source(), "image2.jpg");
}

INSTANTIATE_TEST_SUITE_P(Devices, SceneRender, testing::Values(DeviceKind::Gl, DeviceKind::Soft), kindName);
INSTANTIATE_TEST_SUITE_P(Devices, PictureShow, testing::Values(DeviceKind::Gl, DeviceKind::Soft), kindName);

}  // namespace
}  // namespace screensaver
