/*
 * Runs SceneSaver from create to the end of run and checks its scenes, resets, desktop start,
 * picture choice and light. Most tests use a scripted backend whose events are tied to frame
 * counts, so a run needs no real input and ends at a known frame. Scenes are gone once run
 * returns, so the tests look at them from a frame observer, which also moves fake clocks or
 * surface sizes and can stop the run by returning false. Where real drawing matters, create is
 * given a function that makes a software or GL device. The last tests check FrameTimer and the
 * snapshot options on their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RecordingHost.h"
#include "XServer.h"
#include "coms/random/random.h"
#include "platform/display/sdl/SdlDisplayBackend.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/soft/SoftRenderDevice.h"
#include "screensaver/app/FrameTimer.h"
#include "screensaver/app/SceneSaver.h"
#include "screensaver/app/Snapshot.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/scene/SharedPictureList.h"
#include "screensaver/water/TileLayout.h"
#include "source/config.h"
#include "tests/support/TempFolder.h"

using namespace screensaver;
using platform::InputEvent;
using platform::InputKind;
using platform::ScriptedDisplayBackend;
using saverhost_test::display;

namespace {

// The events are addressed to surface 0, so in runs with several monitors they reach the first
// one; width and height matter only for resize events.
InputEvent input(InputKind kind, int width = 0, int height = 0) {
    InputEvent event;
    event.kind = kind;
    event.surface = 0;
    event.width = width;
    event.height = height;
    return event;
}

// Only the mode is set; the rest of the command keeps its defaults.
SaverCommand command(SaverMode mode) {
    SaverCommand c;
    c.mode = mode;
    return c;
}

// Counts the device resets the resize handling makes (each one passes through onDeviceLost).
class CountingSaver : public SceneSaver {
public:
    using SceneSaver::SceneSaver;
    // Includes the call made when the run ends, so a run without any resize leaves 1 here.
    int lost = 0;
    int onDeviceLost() override {
        // The base method must still run, or the saver would skip its own handling of the lost
        // device and the test would no longer exercise the real reset.
        ++lost;
        return SceneSaver::onDeviceLost();
    }
};

class SceneSaverTest : public ::testing::Test {
protected:
    testsupport::TempFolder home_;
    source::config settings_;
    FrameTimer timer_;
    // The fourth value is the seed, left empty here; firstPictureList fills the same place. Tests
    // that need an option copy this and change the copy.
    SceneSaverOptions quiet_{false, false, false, {}, {}, false};
};

TEST_F(SceneSaverTest, EachUnitGetsItsSceneForTheRunAndTheWindowShowsAfterTheFirstFrame) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    // The key pressed at frame 3 ends the run, which is why the frame counter is 3 afterwards.
    backend.script({{3, input(InputKind::Key)}});
    SceneSaver saver(settings_, timer_, quiet_);
    EXPECT_EQ(saver.windowTitle(), "Rillmere Screensaver");
    bool scenesDuringRun = false;
    bool shownAfterFirst = true;
    saver.setFrameObserver([&](ScreenSaverHost&) {
        // Assigned anew on each frame, so it ends up holding what the last frame saw. Asking for
        // unit 2, one past the two monitors, has to give null.
        scenesDuringRun = saver.scene(0) && saver.scene(1) && saver.scene(0) != saver.scene(1) && !saver.scene(2);
        // The observer of frame 1 has to find the window still hidden; the check after the run
        // then proves that it was shown later.
        if (saver.frameCounter() == 1) shownAfterFirst = !backend.surfaces()[0].shown;
        return true;
    });
    saver.create(backend, command(SaverMode::FullScreen));
    saver.run();
    EXPECT_TRUE(scenesDuringRun);
    EXPECT_TRUE(shownAfterFirst) << "the main window must stay hidden through the first frame";
    EXPECT_TRUE(backend.surfaces()[0].shown);
    EXPECT_EQ(saver.frameCounter(), 3u);
    // The scenes end with the run although the saver itself lives on, so a pointer taken in the
    // observer must not be kept.
    EXPECT_EQ(saver.scene(0), nullptr);
    EXPECT_EQ(saver.scene(1), nullptr);
}

// With two monitors of different shapes each full-screen scene starts from its own monitor's
// part of the desktop, fitted to that monitor: not from the whole root squeezed onto one, nor
// in the primary monitor's shape.
TEST_F(SceneSaverTest, EachMonitorsSceneStartsFromItsOwnPartOfTheDesktopInItsShape) {
    saverhost_test::XServer server;  // a 1024 x 768 root
    ASSERT_TRUE(server.ok());
    setenv("DISPLAY", server.name().c_str(), 1);
    // The two monitors lie side by side and together span the root's width: 600 + 424 = 1024.
    // Their heights differ from each other and from the root's.
    const platform::DisplayInfo monitors[2] = {display("A", 0, 600, 480), display("B", 600, 424, 300)};
    ScriptedDisplayBackend backend({monitors[0], monitors[1]});
    backend.script({{1, input(InputKind::Key)}});
    SceneSaverOptions options = quiet_;
    options.captureDesktop = true;
    SceneSaver saver(settings_, timer_, options);
    std::vector<std::pair<std::string, TileLayout>> shown;
    saver.setFrameObserver([&](ScreenSaverHost&) {
        // Stops at two entries, so further frames add nothing. Source and layout are copied out,
        // since the slots belong to scenes that are gone after the run. Unit 0 comes first, which
        // the comparison by index below relies on.
        for (int i = 0; i < 2 && shown.size() < 2; ++i)
            if (const WaterScene* scene = saver.scene(i); scene && scene->frontSlot())
                shown.emplace_back(scene->frontSlot()->source(), scene->frontSlot()->layout());
        return true;
    });
    saver.create(backend, command(SaverMode::FullScreen),
                 [](const platform::SurfaceInfo&, const platform::render::DeviceSize& size, std::string&) {
                     // Makes a software device for each surface, so this test needs no GL.
                     return platform::render::SoftRenderDevice::create(size);
                 });
    // Drawn by the CPU renderer into the scripted surfaces' pixels.
    saver.displaySettings().screens.resize(2);
    // The list was resized to two first, so that both monitors have an entry to carry the flag.
    for (ScreenSettings& screen : saver.displaySettings().screens) screen.disableHardware = true;
    saver.run();
    unsetenv("DISPLAY");
    ASSERT_EQ(shown.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(monitors[i].name);
        const auto width = static_cast<uint32_t>(monitors[i].width), height = static_cast<uint32_t>(monitors[i].height);
        // The expected layout comes from each monitor's own size and shape. The ratios are 600 /
        // 480 = 1.25 and 424 / 300 = about 1.41, against 1024 / 768 = about 1.33 for the whole
        // root, so a picture fitted to the wrong shape can be told apart.
        const TileLayout expected = layoutTiles(width, height, static_cast<float>(width) / static_cast<float>(height));
        EXPECT_EQ(shown[i].first, "desktop");
        EXPECT_EQ(shown[i].second.paddedWidth, expected.paddedWidth);
        EXPECT_EQ(shown[i].second.paddedHeight, expected.paddedHeight);
        EXPECT_EQ(shown[i].second.left, expected.left);
        EXPECT_EQ(shown[i].second.top, expected.top);
    }
}

TEST_F(SceneSaverTest, ResizingToTheSameSizeTwiceResetsOnce) {
    ScriptedDisplayBackend backend({display("A", 0)});
    // Maximising reports the state and then the new size: two ends of resize, one size.
    backend.script({{2, input(InputKind::Maximized)},
                    {2, input(InputKind::Resized, 1000, 700)},
                    {4, input(InputKind::Resized, 1000, 700)},
                    {6, input(InputKind::Restored)},
                    {6, input(InputKind::Resized, 800, 600)},
                    {8, input(InputKind::Close)}});
    CountingSaver saver(settings_, timer_, quiet_);
    // The surface changes size one frame before the events that report it, so the new size is
    // already in place when the first of them is handled, even a Maximized event that carries no
    // size.
    saver.setFrameObserver([&](ScreenSaverHost&) {
        if (backend.frames() == 1) backend.setSurfaceSize(0, 1000, 700);
        if (backend.frames() == 5) backend.setSurfaceSize(0, 800, 600);
        return true;
    });
    saver.create(backend, command(SaverMode::Test));
    // At frame 2 two events arrive for 1000 x 700 and make one reset; the repeat at frame 4 makes
    // none. The pair at frame 6 makes one more for 800 x 600, and Close at frame 8 ends the run.
    saver.run();
    // Two resets for the two sizes, and the one onDeviceLost of the end of the run.
    EXPECT_EQ(saver.lost, 3);
}

TEST_F(SceneSaverTest, FullScreenIgnoresResizeMessages) {
    ScriptedDisplayBackend backend({display("A", 0)});
    backend.script(
        {{1, input(InputKind::Maximized)}, {1, input(InputKind::Resized, 10, 10)}, {2, input(InputKind::Key)}});
    CountingSaver saver(settings_, timer_, quiet_);
    saver.create(backend, command(SaverMode::FullScreen));
    saver.run();
    // The single loss is the one at the end of the run, so neither Maximized nor the 10 x 10
    // resize caused a reset.
    EXPECT_EQ(saver.lost, 1);
}

TEST_F(SceneSaverTest, ConfigurationCreatesNoScene) {
    ScriptedDisplayBackend backend({display("A", 0)});
    SceneSaver saver(settings_, timer_, quiet_);
    saver.create(backend, command(SaverMode::Configuration));
    // Called directly, because create opens no surface in this mode; even then the hook must not
    // make a scene.
    saver.onUnitCreated(0);
    EXPECT_EQ(saver.scene(0), nullptr);
    EXPECT_TRUE(backend.surfaces().empty());
}

// The first picture list of a run, as the scene received it, for a fresh picture section in
// the given mode over four folders of five pictures and five single files, at most three
// played. The generator starts from its unseeded state, as in a new process.
std::vector<std::string> firstPictureList(const std::string& folder, int32_t playMode, uint32_t seed) {
    // Each call builds the same settings over the same paths, so two results from one folder and
    // mode can differ only through the seed.
    source::config settings;
    source::configfilelist& pictures = settings.pictures();
    for (int d = 0; d < 4; ++d) {
        std::string dir = folder + "/d" + std::to_string(d);
        std::filesystem::create_directories(dir);
        // The temporary stream creates an empty file and closes it at once. The single files below
        // are only listed and not created, as the test compares paths and not pictures.
        for (int f = 0; f < 5; ++f) std::ofstream(dir + "/p" + std::to_string(f) + ".jpg");
        pictures.directories.append(dir);
        pictures.files.append(folder + "/single" + std::to_string(d) + ".jpg");
    }
    pictures.files.append(folder + "/single4.jpg");
    pictures.playMode = playMode;
    pictures.maxFiles = 3;
    // The generator's state outlives a call, so without this a second call would go on from where
    // the first one stopped and the same seed might not repeat its list. The seed under test goes
    // in through the options below.
    coms::seedRandom(1);
    ScriptedDisplayBackend backend({display("A", 0)});
    backend.script({{1, input(InputKind::Key)}});
    FrameTimer timer;
    SceneSaver saver(settings, timer, SceneSaverOptions{false, false, false, seed, {}, false});
    std::vector<std::string> shown;
    saver.setFrameObserver([&](ScreenSaverHost&) {
        // The list is one shared instance, so its paths are copied into strings while the run
        // still holds them.
        const SharedPictureList& list = SharedPictureList::instance();
        for (uint32_t i = 0; i < list.count(); ++i) shown.emplace_back(list.path(i));
        // Returning false ends the run after its first frame, so the list is read just once and
        // before any later change.
        return false;
    });
    saver.create(backend, command(SaverMode::FullScreen));
    saver.run();
    return shown;
}

TEST_F(SceneSaverTest, TheSeedChoosesTheFirstPictureListInTheRandomModes) {
    for (int32_t mode : {source::kPlayRandomMode, source::kPlayAllRandomly}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> first = firstPictureList(home_.path(), mode, 2);
        EXPECT_FALSE(first.empty());
        EXPECT_LE(first.size(), 3u);
        EXPECT_EQ(firstPictureList(home_.path(), mode, 2), first) << "a seed repeats its list";
        // Two seeds could by chance give the same list. The seeds are fixed, so the result is
        // steady, but a change to how pictures are drawn from the generator may call for another
        // pair.
        EXPECT_NE(firstPictureList(home_.path(), mode, 5), first);
    }
}

// Monitors of a chosen layout, each drawn into an offscreen GL surface of SDL's offscreen
// driver, so scenes run on real devices side by side.
class OffscreenMonitors final : public platform::DisplayBackend {
public:
    explicit OffscreenMonitors(int count) {
        // Places the monitors side by side without gaps: M0 starts at 0, M1 at 160, each 160 x
        // 120.
        for (int i = 0; i < count; ++i) displays_.push_back(display("M" + std::to_string(i), 160 * i, 160, 120));
    }
    bool open(std::string& error) override { return sdl_.open(error); }
    void close() override { sdl_.close(); }
    std::vector<platform::DisplayInfo> displays() override { return displays_; }
    int createSurface(const platform::SurfaceRequest& request, std::string& error) override {
        // Passes on a copy of the request with only the kind and size replaced, so a full-screen
        // request becomes an offscreen surface as large as its monitor. An unknown display index
        // throws from at().
        platform::SurfaceRequest offscreen = request;
        offscreen.kind = platform::SurfaceKind::Offscreen;
        offscreen.width = displays_.at(request.display).width;
        offscreen.height = displays_.at(request.display).height;
        return sdl_.createSurface(offscreen, error);
    }
    platform::SurfaceInfo surfaceInfo(int surface) override { return sdl_.surfaceInfo(surface); }
    bool makeCurrent(int surface) override { return sdl_.makeCurrent(surface); }
    platform::render::PixelTarget pixelTarget(int surface) override { return sdl_.pixelTarget(surface); }
    void present(int surface) override { sdl_.present(surface); }
    void show(int surface) override { sdl_.show(surface); }
    void destroySurface(int surface) override { sdl_.destroySurface(surface); }
    bool pollEvent(platform::InputEvent& event) override { return sdl_.pollEvent(event); }
    void waitEvent(int milliseconds) override { sdl_.waitEvent(milliseconds); }
    void showMessage(const std::string& caption, const std::string& text) override {
        // A message from the saver means that something went wrong, so it fails the test with its
        // text instead of being lost.
        ADD_FAILURE() << caption << ": " << text;
    }

private:
    platform::SdlDisplayBackend sdl_{platform::SdlBackendOptions{true}};
    std::vector<platform::DisplayInfo> displays_;
};

// The light is shared and every unit's drawing advances it.
TEST_F(SceneSaverTest, WithTwoMonitorsTheLightTurnsTwiceAsFast) {
    // Runs 20 frames on the given number of monitors and returns the light's final angle. Timer,
    // backend and saver are new on each call, so both runs start from the same angle.
    auto azimuthAfterFrames = [&](int monitors) {
        int64_t now = 0;
        FrameTimer timer;
        // The clock is the variable now, read by reference at 1000000 units a second, so the time
        // a frame takes doesn't depend on the speed of the machine.
        timer.useCounter({[&] { return now; }, 1000000});
        timer.start();
        OffscreenMonitors backend(monitors);
        SceneSaver saver(settings_, timer, quiet_);
        bool ownScenes = true;
        saver.setFrameObserver([&](ScreenSaverHost&) {
            // Once false it stays false, so a missing or shared scene in any frame is caught. The
            // second scene is only asked for when there are two monitors.
            ownScenes = ownScenes && saver.scene(0) &&
                        (monitors == 1 || (saver.scene(1) && saver.scene(1) != saver.scene(0)));
            // Moves the clock 20 ms after each frame, so the first frame sees no time pass and the
            // other 19 see 20 ms each.
            now += 20000;
            return saver.frameCounter() < 20;
        });
        saver.create(backend, command(SaverMode::FullScreen),
                     [](const platform::SurfaceInfo&, const platform::render::DeviceSize& size, std::string&) {
                         return platform::render::RenderDevice::create(size);
                     });
        saver.run();
        EXPECT_TRUE(ownScenes);
        // Unlike the scenes, the light can still be read from the saver after the run.
        return saver.light().azimuth;
    };
    float one = azimuthAfterFrames(1);
    float two = azimuthAfterFrames(2);
    // 19 steps of 20 ms after the first frame's step of 0, at 2.03 degrees a second per unit.
    EXPECT_NEAR(one, 19 * 0.02 * 2.03, 1e-4);
    // For one monitor the angle is 19 * 0.02 * 2.03 = 0.7714 degrees, and for two it is 1.5428, as
    // each unit's drawing adds the same step again.
    EXPECT_NEAR(two, 2 * one, 1e-4);
}

TEST(FrameTimer, MeasuresTheTimeBetweenTicksInMicroseconds) {
    int64_t now = 5000000;
    FrameTimer timer;
    timer.useCounter({[&] { return now; }, 1000000});
    timer.start();
    // Before the first tick there is no interval to measure, so start leaves a preset tenth of a
    // second.
    EXPECT_DOUBLE_EQ(timer.elapsed, 0.1);
    EXPECT_EQ(timer.unitsPerSecond, 1000000);
    now += 2500000;  // device creation: the first tick measures it too
    timer.tick();
    // 2500000 units at 1000000 a second make 2.5 seconds; a long gap is reported in full and not
    // cut short.
    EXPECT_DOUBLE_EQ(timer.elapsed, 2.5);
    now += 16667;
    timer.tick();
    EXPECT_DOUBLE_EQ(timer.elapsed, 0.016667);
    // The shared timer is one object, so every caller of frameTimer() sees the same elapsed time.
    EXPECT_EQ(&frameTimer(), &frameTimer());
}

TEST(SnapshotOptions, ParsesValuesAndRefusesBadOnes) {
    SnapshotOptions options;
    std::string error;
    ASSERT_TRUE(parseSnapshotOptions({"--snapshot", "a.png", "--size", "320x200", "--time", "1.5", "--fps", "30",
                                      "--seed", "7", "--preview"},
                                     options, error))
        << error;
    EXPECT_EQ(options.path, "a.png");
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 200);
    EXPECT_DOUBLE_EQ(options.seconds, 1.5);
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_TRUE(options.preview);

    // Only the path has to be given; the rest falls back to these defaults.
    SnapshotOptions defaults;
    ASSERT_TRUE(parseSnapshotOptions({"--snapshot", "b.png"}, defaults, error));
    EXPECT_EQ(defaults.width, 1024);
    EXPECT_EQ(defaults.height, 768);
    EXPECT_EQ(defaults.fps, 60);
    // The seed stays empty when none is given, which keeps "no seed" distinct from a seed of 0.
    EXPECT_FALSE(defaults.seed);

    // Each case has one fault: a missing value, no snapshot path, a zero or too large width, a
    // size without its "x", a bad time, frame rate or seed, or an unknown option. "nan" needs its
    // own case because every ordered comparison with it is false, so a test for negative times
    // alone would let it pass.
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"--snapshot"},
                                               {"--size", "10x10"},
                                               {"--snapshot", "a.png", "--size", "0x10"},
                                               {"--snapshot", "a.png", "--size", "5000x10"},
                                               {"--snapshot", "a.png", "--size", "640"},
                                               {"--snapshot", "a.png", "--time", "-1"},
                                               {"--snapshot", "a.png", "--time", "nan"},
                                               {"--snapshot", "a.png", "--fps", "0"},
                                               {"--snapshot", "a.png", "--seed", "x"},
                                               {"--snapshot", "a.png", "--colour"}}) {
        // Fresh options for each case, so nothing parsed earlier can affect the result; on failure
        // the last argument tells which case was accepted.
        SnapshotOptions o;
        EXPECT_FALSE(parseSnapshotOptions(bad, o, error)) << bad.back();
    }
}

}  // namespace
