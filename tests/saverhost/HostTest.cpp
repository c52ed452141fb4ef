/*
 * Drives a saver host through create and run against a scripted display backend, without real
 * windows. The backend delivers prepared inputs at given frame counts and records the surfaces
 * requested, the frames presented and the messages shown. The recording host logs its hooks as
 * text, so most tests compare that log or the backend's records with what a mode should produce.
 * Inputs and stored settings must be in place before create and run, because the host consumes
 * them there. Frame counts are exact: an input scripted at count 2 lets two frames be drawn before
 * it acts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "RecordingHost.h"
#include "platform/render/soft/SoftRenderDevice.h"

using namespace screensaver;
using platform::InputEvent;
using platform::InputKind;
using platform::ScriptedDisplayBackend;
using saverhost_test::display;
using saverhost_test::RecordingHost;

namespace {

// Events go to surface 0. The default key is Other because Escape has a meaning of its own in test
// mode.
InputEvent input(InputKind kind, int x = 0, int y = 0, platform::KeyCode key = platform::KeyCode::Other) {
    InputEvent event;
    event.kind = kind;
    event.surface = 0;
    event.x = x;
    event.y = y;
    event.key = key;
    return event;
}

// A window of 0 means that no handle was given, so hasWindow follows from it.
SaverCommand command(SaverMode mode, uint64_t window = 0) {
    SaverCommand c;
    c.mode = mode;
    c.window = window;
    c.hasWindow = window != 0;
    return c;
}

// Builds the log lines of one frame: the frame hook runs once, then each unit is selected and
// drawn in turn. For units 0 and 1 that makes five lines.
std::vector<std::string> frame(std::initializer_list<int> units) {
    std::vector<std::string> lines{"frame"};
    for (int u : units) {
        lines.push_back("selected " + std::to_string(u));
        lines.push_back("draw on " + std::to_string(u));
    }
    return lines;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST(HostHookOrder, OneUnitFromSetUpToTearDown) {
    ScriptedDisplayBackend backend({display("A", 0)});
    // The key is due at count 2, so two whole frames are expected in the log and two presents on
    // the surface.
    backend.script({{2, input(InputKind::Key)}});
    RecordingHost host(backend);
    ASSERT_EQ(host.create(backend, command(SaverMode::FullScreen)), 0);
    EXPECT_EQ(host.run(), 0);

    std::vector<std::string> expected{"loadSettings", "checkDevice 0",      "unitCreated 0 surfaces 0",
                                      "selected 0",   "deviceCreated on 0", "deviceReady on 0"};
    append(expected, frame({0}));
    append(expected, frame({0}));
    // The unit is selected again before its teardown, so the loss and destroy hooks can rely on
    // the current device being their own. Loss comes before destruction.
    append(expected, {"selected 0", "deviceLost on 0", "deviceDestroyed on 0"});
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(backend.surfaces().at(0).presents, 2);
    // The backend keeps its record of a surface after the surface is gone, which is why it can
    // still be examined here.
    EXPECT_FALSE(backend.surfaces().at(0).alive);
    EXPECT_FALSE(backend.isOpen());
}

TEST(HostHookOrder, TwoUnitsAreAllCreatedBeforeAnyIsPrepared) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    // A click at count 1 ends the run after a single frame, so each of the two surfaces is
    // presented once.
    backend.script({{1, input(InputKind::MouseButton)}});
    RecordingHost host(backend);
    host.create(backend, command(SaverMode::FullScreen));
    host.run();

    // The second unit is created after the first one's device exists.
    std::vector<std::string> expected{"loadSettings",
                                      "checkDevice 0",
                                      "checkDevice 1",
                                      "unitCreated 0 surfaces 0",
                                      "unitCreated 1 surfaces 1",
                                      "selected 0",
                                      "deviceCreated on 0",
                                      "deviceReady on 0",
                                      "selected 1",
                                      "deviceCreated on 1",
                                      "deviceReady on 1"};
    // The frame hook runs once for both units, not once per unit. Teardown then finishes unit 0
    // completely before it turns to unit 1.
    append(expected, frame({0, 1}));
    append(expected, {"selected 0", "deviceLost on 0", "deviceDestroyed on 0", "selected 1", "deviceLost on 1",
                      "deviceDestroyed on 1"});
    EXPECT_EQ(host.log, expected);
    ASSERT_EQ(backend.surfaces().size(), 2u);
    for (const auto& surface : backend.surfaces()) {
        EXPECT_EQ(surface.request.kind, platform::SurfaceKind::FullScreen);
        EXPECT_EQ(surface.presents, 1);
    }
    // Units are numbered in display order, so the second surface must ask for display 1.
    EXPECT_EQ(backend.surfaces()[1].request.display, 1);
}

TEST(HostHookOrder, ConfigurationLoadsSettingsAndConfiguresOnly) {
    ScriptedDisplayBackend backend({display("A", 0)});
    RecordingHost host(backend);
    host.create(backend, command(SaverMode::Configuration, 123));
    host.run();
    // The handle reaches the configure hook as 123. The device check still runs in this mode, but
    // no unit, surface or frame follows.
    EXPECT_EQ(host.log, (std::vector<std::string>{"loadSettings", "checkDevice 0", "configure 123"}));
    EXPECT_TRUE(backend.surfaces().empty());
}

TEST(HostHookOrder, LeftBlackDisplayGetsABlackWindowAndNoUnit) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    backend.script({{1, input(InputKind::Key)}});
    RecordingHost host(backend);
    host.storedSettings.screens.resize(2);
    // Display 0 is left black and display 1 gets a complete mode of its own, so the two requests
    // below can be told apart.
    host.storedSettings.screens[0].leaveBlack = true;
    host.storedSettings.screens[1].disableHardware = true;
    host.storedSettings.screens[1].width = 800;
    host.storedSettings.screens[1].height = 600;
    host.storedSettings.screens[1].format = 22;
    host.create(backend, command(SaverMode::FullScreen));
    host.run();

    ASSERT_EQ(backend.surfaces().size(), 2u);
    EXPECT_EQ(backend.surfaces()[0].request.kind, platform::SurfaceKind::Black);
    EXPECT_EQ(backend.surfaces()[0].request.display, 0);
    // Surfaces count black windows and units do not, so the only unit is unit 0 although it draws
    // on surface 1 and display 1.
    const auto& unit = backend.surfaces()[1].request;
    EXPECT_EQ(unit.kind, platform::SurfaceKind::FullScreen);
    EXPECT_EQ(unit.display, 1);
    // Disabled hardware turns into drawing by pixels, and the stored format number 22 into
    // X8R8G8B8.
    EXPECT_EQ(unit.drawing, platform::Drawing::Pixels);
    EXPECT_EQ(unit.mode.width, 800);
    EXPECT_EQ(unit.mode.height, 600);
    EXPECT_EQ(unit.mode.format, platform::ModeFormat::X8R8G8B8);
    // The black window already exists when the unit is created, so the log line ends in 1 instead
    // of 0.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "unitCreated 0 surfaces 1"), 1);
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "deviceReady on 1"), 1);
}

TEST(HostHookOrder, EveryDisplayLeftBlackRunsNoUnitAndStillEndsOnInput) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    // The key is due at count 0, so the run has to notice input although it has no unit to draw.
    backend.script({{0, input(InputKind::Key)}});
    RecordingHost host(backend);
    host.storedSettings.allScreensSame = true;
    host.storedSettings.screens.resize(2);
    // Only the first screen is marked, and allScreensSame carries the mark over to the second
    // display.
    host.storedSettings.screens[0].leaveBlack = true;
    host.create(backend, command(SaverMode::FullScreen));
    host.run();
    EXPECT_EQ(host.log, (std::vector<std::string>{"loadSettings", "checkDevice 0", "checkDevice 1"}));
    ASSERT_EQ(backend.surfaces().size(), 2u);
    for (const auto& surface : backend.surfaces()) {
        EXPECT_EQ(surface.request.kind, platform::SurfaceKind::Black);
        EXPECT_FALSE(surface.alive);
    }
    // Having nothing to draw is a valid outcome here, so no message may appear.
    EXPECT_TRUE(backend.messages().empty());
}

TEST(HostHookOrder, AllScreensSameAppliesTheFirstScreensSettingsEverywhere) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    backend.script({{1, input(InputKind::Key)}});
    RecordingHost host(backend);
    host.storedSettings.allScreensSame = true;
    host.storedSettings.screens.resize(2);
    host.storedSettings.screens[0].disableHardware = true;
    host.create(backend, command(SaverMode::FullScreen));
    host.run();
    ASSERT_EQ(backend.surfaces().size(), 2u);
    EXPECT_EQ(backend.surfaces()[0].request.drawing, platform::Drawing::Pixels);
    // The second screen's own entry was left at its default, so this value can only come from the
    // first screen.
    EXPECT_EQ(backend.surfaces()[1].request.drawing, platform::Drawing::Pixels);
}

TEST(HostHookOrder, EverySurfaceTakesTheCommandLinesFrameRateOverTheStoredOne) {
    const struct {
        int commandRate;
        uint32_t storedRate;
        int surfaceRate;
    } cases[] = {{0, 0, 0}, {0, 30, 30}, {20, 30, 20}, {45, 0, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commandRate << " on the line, " << c.storedRate << " stored");
        ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
        backend.script({{1, input(InputKind::Key)}});
        RecordingHost host(backend);
        host.storedSettings.frameRate = c.storedRate;
        SaverCommand full = command(SaverMode::FullScreen);
        full.frameRate = c.commandRate;
        host.create(backend, full);
        host.run();
        ASSERT_EQ(backend.surfaces().size(), 2u);
        // Both surfaces are checked because the rate belongs to the whole run and not to one
        // display.
        for (const auto& surface : backend.surfaces()) EXPECT_EQ(surface.request.frameRate, c.surfaceRate);
    }
}

TEST(HostErrors, NoDisplayIsReportedUnderTheTitleAndRunStillAnswersZero) {
    ScriptedDisplayBackend backend({display("A", 0)});
    backend.failOpenWith("No display is available.");
    RecordingHost host(backend);
    // The title is set before create because the message about the failed open begins with it.
    host.setWindowTitle("Rillmere Screensaver");
    EXPECT_LT(host.create(backend, command(SaverMode::FullScreen)), 0);
    // Create answers with a negative number, yet run may still be called and returns 0. Its return
    // value therefore says nothing about success.
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(backend.messages(), (std::vector<std::string>{"Rillmere Screensaver: No display is available."}));
    EXPECT_TRUE(backend.surfaces().empty());
}

TEST(HostErrors, FailedDeviceCreationTearsDownWhatWasMade) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    // Surface 0 still succeeds and surface 1 fails, so the host has one finished unit to clean up
    // when the error occurs.
    backend.failSurfacesFrom(1);
    RecordingHost host(backend);
    host.create(backend, command(SaverMode::FullScreen));
    host.run();
    ASSERT_EQ(backend.messages().size(), 1u);
    EXPECT_NE(backend.messages()[0].find("OpenGL"), std::string::npos);
    // The first unit's device existed, so it is destroyed; it was never made ready.
    std::vector<std::string> tail(host.log.end() - 2, host.log.end());
    // There is no deviceLost line because that hook pairs with deviceReady, which had not been
    // reached. A destroy hook must therefore cope with a device that was never made ready.
    EXPECT_EQ(tail, (std::vector<std::string>{"selected 0", "deviceDestroyed on 0"}));
    // One failed unit stops the whole run; the unit that did succeed draws nothing.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "frame"), 0);
    EXPECT_FALSE(backend.surfaces()[0].alive);
}

// In a window of others no box is shown (no one could answer it); every mode tells its caller
// that it failed.
TEST(HostErrors, AFailureInAWindowOfOthersShowsNoBoxAndEveryFailureIsTold) {
    for (SaverMode mode : {SaverMode::Embedded, SaverMode::Preview, SaverMode::FullScreen}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ScriptedDisplayBackend backend({display("A", 0)});
        backend.failSurfacesFrom(0);
        RecordingHost host(backend);
        // The handle 77 is passed in all three modes, full screen included, so the mode must
        // decide whether a box is shown and not the presence of a handle.
        host.create(backend, command(mode, 77));
        EXPECT_EQ(host.run(), 0);
        // Run returned 0 even now, so a caller has to ask endedOnError to learn of the failure.
        EXPECT_TRUE(host.endedOnError());
        EXPECT_EQ(backend.messages().size(), mode == SaverMode::FullScreen ? 1u : 0u);
    }
    // The counterpart: a run ended by a key press must not count as failed.
    ScriptedDisplayBackend backend({display("A", 0)});
    backend.script({{1, input(InputKind::Key)}});
    RecordingHost host(backend);
    host.create(backend, command(SaverMode::FullScreen));
    host.run();
    EXPECT_FALSE(host.endedOnError());
}

// How a mode reacts to input: whether the saver ends before the scripted backend's guard.
struct EndingCase {
    const char* name;
    SaverMode mode;
    // These are all delivered at the same frame count, in this order.
    std::vector<InputEvent> inputs;
    bool ends;
};

// Turns a list of points into mouse moves; the positions matter because a move to the same place
// is not counted again.
std::vector<InputEvent> moves(std::initializer_list<std::pair<int, int>> points) {
    std::vector<InputEvent> list;
    for (auto [x, y] : points) list.push_back(input(InputKind::MouseMove, x, y));
    return list;
}

TEST(HostEnding, InputEndsOnlyTheFullScreenSaver) {
    using K = InputKind;
    const InputEvent escape = input(K::Key, 0, 0, platform::KeyCode::Escape);
    // Full screen tolerates five changes of position and ends on the sixth. The row with moves in
    // place has eight events but only five different positions, from (1, 1) to (5, 5), so it stays
    // below the limit. Test mode ends on Close or Escape, while a preview ignores Escape and ends
    // on Close. Embedded mode ignores keys, clicks and focus loss but obeys Quit.
    const std::vector<EndingCase> cases = {
        {"full screen key", SaverMode::FullScreen, {input(K::Key)}, true},
        {"full screen click", SaverMode::FullScreen, {input(K::MouseButton)}, true},
        {"full screen focus loss", SaverMode::FullScreen, {input(K::FocusLost)}, true},
        {"full screen close", SaverMode::FullScreen, {input(K::Close)}, true},
        {"five moves", SaverMode::FullScreen, moves({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}), false},
        {"sixth move", SaverMode::FullScreen, moves({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}), true},
        {"moves in place count once", SaverMode::FullScreen,
         moves({{1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {4, 4}, {4, 4}, {5, 5}}), false},
        {"test key", SaverMode::Test, {input(K::Key)}, false},
        {"test click", SaverMode::Test, {input(K::MouseButton)}, false},
        {"test moves", SaverMode::Test, moves({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}), false},
        {"test focus loss", SaverMode::Test, {input(K::FocusLost)}, false},
        {"test close", SaverMode::Test, {input(K::Close)}, true},
        {"test escape closes", SaverMode::Test, {escape}, true},
        {"preview key", SaverMode::Preview, {input(K::Key), input(K::MouseButton), escape}, false},
        {"preview close", SaverMode::Preview, {input(K::Close)}, true},
        {"embedded input", SaverMode::Embedded, {input(K::Key), input(K::MouseButton), input(K::FocusLost)}, false},
        {"embedded quit", SaverMode::Embedded, {input(K::Quit)}, true},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDisplayBackend backend({display("A", 0)});
        // This guard stops a run that its inputs do not end. It has to lie well above 3, the count
        // at which the inputs arrive, to keep the two outcomes apart.
        backend.quitAfterFrames = 12;
        std::vector<ScriptedDisplayBackend::ScriptedInput> script;
        for (const InputEvent& event : c.inputs) script.push_back({3, event});
        backend.script(script);
        RecordingHost host(backend);
        // A preview without a handle is an error, so that mode gets one; the others run without.
        host.create(backend, command(c.mode, c.mode == SaverMode::Preview ? 77 : 0));
        host.run();
        // A run that reacts stops at 3 frames, and one that ignores its inputs goes on to the
        // guard's 12.
        EXPECT_EQ(backend.frames(), c.ends ? 3 : backend.quitAfterFrames);
        // Teardown must be complete whichever way the run ended.
        EXPECT_EQ(host.log.back(), "deviceDestroyed on 0");
    }
}

TEST(HostModes, EachModeDrawsIntoItsKindOfSurface) {
    struct Case {
        SaverCommand command;
        platform::SurfaceKind kind;
        uint64_t foreign;
    };
    // Embedded without a handle is a valid command: the request is still for a foreign surface,
    // with 0 as its window.
    SaverCommand root = command(SaverMode::Embedded);
    const std::vector<Case> cases = {
        {command(SaverMode::Test), platform::SurfaceKind::TestWindow, 0},
        {command(SaverMode::Preview, 4321), platform::SurfaceKind::Foreign, 4321},
        {command(SaverMode::Embedded, 99), platform::SurfaceKind::Foreign, 99},
        {root, platform::SurfaceKind::Foreign, 0},
    };
    for (const Case& c : cases) {
        // Two displays are offered on purpose: these modes must still make a single surface.
        ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
        // Close is used because it ends all the modes in this table, whereas a key would not.
        backend.script({{1, input(InputKind::Close)}});
        RecordingHost host(backend);
        host.setWindowTitle("Rillmere Screensaver");
        host.create(backend, c.command);
        host.run();
        ASSERT_EQ(backend.surfaces().size(), 1u);
        const auto& request = backend.surfaces()[0].request;
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.foreignWindow, c.foreign);
        EXPECT_EQ(request.title, "Rillmere Screensaver");
    }
}

TEST(HostModes, PreviewWithoutAWindowIsAnError) {
    ScriptedDisplayBackend backend({display("A", 0)});
    RecordingHost host(backend);
    host.create(backend, command(SaverMode::Preview));
    host.run();
    // A message is shown here although a preview that has a handle fails without one: with no
    // handle there is no window of others to draw in.
    EXPECT_EQ(backend.messages().size(), 1u);
    EXPECT_TRUE(backend.surfaces().empty());
}

// While the preview waits to draw, its window may close: the run ends quietly before any device
// is made. Or it may change size: the set-up takes that size, nothing is reset before it.
TEST(HostModes, APreviewWaitingToDrawEndsQuietlyOnACloseAndStartsAsUsualAfterAResize) {
    // Resets its unit whenever a resize ends, then passes the message on. If that reset acted
    // before a device exists, additional device lines would appear in the log and break the
    // comparison.
    struct ResizingHost : RecordingHost {
        using RecordingHost::RecordingHost;
        int onWindowMessage(const WindowMessage& message) override {
            if (message.kind == WindowMessage::Kind::EndResize) resetUnit(0);
            return RecordingHost::onWindowMessage(message);
        }
    };
    const std::vector<std::string> start{"loadSettings", "checkDevice 0", "unitCreated 0 surfaces 0"};
    std::vector<std::string> closed = start;
    // The destroy hook runs although no device was created, so it must accept a unit that has
    // none. No deviceCreated or deviceLost line may appear.
    append(closed, {"selected 0", "deviceDestroyed on 0"});
    std::vector<std::string> resized = start;
    append(resized, {"selected 0", "deviceCreated on 0", "deviceReady on 0"});
    append(resized, frame({0}));
    append(resized, {"selected 0", "deviceLost on 0", "deviceDestroyed on 0"});
    struct WaitCase {
        const char* name;
        InputKind whileWaiting;
        // A reference is enough because the expected logs are locals that outlive the loop.
        const std::vector<std::string>& log;
    };
    for (const WaitCase& c :
         {WaitCase{"closed", InputKind::Close, closed}, WaitCase{"resized", InputKind::Resized, resized}}) {
        SCOPED_TRACE(c.name);
        ScriptedDisplayBackend backend({display("A", 0)});
        // The input at count 0 arrives while the preview is still waiting to draw. The Close at
        // count 1 ends the resized case after one frame; in the closed case the run is already
        // over by then.
        backend.script({{0, input(c.whileWaiting)}, {1, input(InputKind::Close)}});
        ResizingHost host(backend);
        host.create(backend, command(SaverMode::Preview, 77));
        host.run();
        EXPECT_EQ(host.log, c.log);
        // Closing the window while it waits is a normal end, so neither an error nor a message may
        // result.
        EXPECT_FALSE(host.endedOnError());
        EXPECT_TRUE(backend.messages().empty());
    }
}

TEST(HostServices, MainWindowStaysHiddenUntilShown) {
    ScriptedDisplayBackend backend({display("A", 0), display("B", 640)});
    struct ShowingHost : RecordingHost {
        using RecordingHost::RecordingHost;
        int frames = 0;
        // Replaces the logging hook without calling it, since this test looks at the surfaces and
        // not at the log. The main window is shown during the second frame.
        int onFrame() override {
            if (++frames == 2) showMainWindow();
            return 0;
        }
    };
    ShowingHost host(backend);
    bool hiddenAtFirstFrame = false;
    host.setFrameObserver([&](ScreenSaverHost&) {
        // The observer runs after onFrame, so frames is 1 on the first call. At that point surface
        // 0 must be hidden while surface 1 is already visible: the hiding applies to the main
        // window alone.
        if (host.frames == 1) hiddenAtFirstFrame = !backend.surfaces()[0].shown && backend.surfaces()[1].shown;
        // Returning false ends the run, which happens when frames reaches 3.
        return host.frames < 3;
    });
    host.create(backend, command(SaverMode::FullScreen));
    host.run();
    EXPECT_TRUE(hiddenAtFirstFrame);
    EXPECT_TRUE(backend.surfaces()[0].shown);
    // The observer ended the run after its third frame, which was still presented.
    EXPECT_EQ(backend.frames(), 3);
}

}  // namespace

// A unit drawn as pixels gets the surface's memory bound to its device before each frame's
// drawing, the new memory after a resize included.
TEST(HostServices, AUnitDrawnAsPixelsDrawsIntoTheSurfacesMemoryEveryFrame) {
    ScriptedDisplayBackend backend({display("A", 0)});
    struct ClearingHost : RecordingHost {
        using RecordingHost::RecordingHost;
        // Not owned. It is set after construction because the inherited constructors take no such
        // argument, and it must be set before run.
        ScriptedDisplayBackend* scripted = nullptr;
        int frames = 0;
        std::vector<uint32_t> seenBeforeResize;
        int onFrame() override {
            if (++frames == 3) {
                // The copy has to come before the resize, which gives the surface new memory. It
                // holds what frame 2 drew, as frame 3 has not been drawn yet.
                seenBeforeResize = scripted->surfaces()[0].pixels;
                scripted->setSurfaceSize(0, 100, 50);
            }
            return 0;
        }
        int onDrawUnit() override {
            platform::render::RenderDevice* device = currentDevice();
            // Frames 1 and 2 use the first colour. From frame 3 on, already at the new size, the
            // second is used, so the colour shows which memory a frame went to.
            device->clear(frames < 3 ? 0xFF336699u : 0xFF112233u);
            return device->finish();
        }
    };
    ClearingHost host(backend);
    host.scripted = &backend;
    host.storedSettings.screens.resize(1);
    // Disabled hardware makes the surface offer its pixels, which the device factory below checks.
    host.storedSettings.screens[0].disableHardware = true;
    // The run ends after frame 4: two frames in the old memory and two in the new, so the new
    // memory is used beyond the first frame after the resize.
    host.setFrameObserver([&](ScreenSaverHost&) { return host.frames < 4; });
    host.create(backend, command(SaverMode::FullScreen),
                [](const platform::SurfaceInfo& surface, const platform::render::DeviceSize& size, std::string&) {
                    EXPECT_TRUE(surface.hasPixels);
                    // The software device is handed to the host in an owning pointer.
                    return std::unique_ptr<platform::render::RenderDevice>(
                        platform::render::SoftRenderDevice::create(size));
                });
    host.run();
    ASSERT_EQ(host.seenBeforeResize.size(), 640u * 480u);
    // The mask drops the top byte, so only the colour is compared and not the alpha of 0xFF used
    // for clearing.
    EXPECT_TRUE(std::all_of(host.seenBeforeResize.begin(), host.seenBeforeResize.end(),
                            [](uint32_t p) { return (p & 0xFFFFFFu) == 0x336699u; }));
    const std::vector<uint32_t>& resized = backend.surfaces()[0].pixels;
    // The surface now holds 100 * 50 = 5000 pixels. All of them must have the second colour, which
    // fails if the device still drew into the old memory or kept the old size.
    ASSERT_EQ(resized.size(), 100u * 50u);
    EXPECT_TRUE(std::all_of(resized.begin(), resized.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0x112233u; }));
}
