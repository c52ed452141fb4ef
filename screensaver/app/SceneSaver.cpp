#include "screensaver/app/SceneSaver.h"

#include <cstdio>
#include <ctime>

#include "coms/random/random.h"
#include "platform/capture/ScreenCapture.h"
#include "screensaver/app/MusicStart.h"
#include "screensaver/scene/SceneDevice.h"
#include "screensaver/scene/SharedPictureList.h"
#include "source/config.h"

namespace screensaver {

using namespace platform::render;

SceneSaver::SceneSaver(source::config& settings, FrameTimer& timer, SceneSaverOptions options)
    : settings_(settings), timer_(timer), options_(options) {
    setWindowTitle(kWindowTitle);
    settings_.setDisplaySettingsWriter([this] { return writeDisplaySettingsToRegistry(); });
}

SceneSaver::~SceneSaver() { settings_.setDisplaySettingsWriter({}); }

WaterScene* SceneSaver::scene(int index) const {
    return index >= 0 && index < kUnitTableSize ? units_[index].scene.get() : nullptr;
}

int SceneSaver::onConfigure(uint64_t parentWindow, bool hasParent) {
    if (options_.configure) {
        const int shown = options_.configure(settings_, *this, parentWindow, hasParent);
        if (shown < 0) configurationAvailable_ = false;
        return shown;
    }
    configurationAvailable_ = false;
    std::fprintf(stderr, "%s: settings dialog not built into this program.\n", kWindowTitle);
    return -1;
}

// Reading needs no write lock: a hive another process holds locked, or one that cannot be
// written, still gives its display settings.
void SceneSaver::onLoadSettings() {
    std::unique_ptr<platform::RegistryKey> key;
    if (platform::RegistryKey::open(platform::Hive::CurrentUser, source::kProductKey, platform::RegAccess::Read, key) ==
        platform::RegStatus::Ok)
        readDisplaySettings(platform::Hive::CurrentUser, *key);
}

platform::RegStatus SceneSaver::writeDisplaySettingsToRegistry() {
    std::unique_ptr<platform::RegistryKey> key;
    platform::RegStatus status = platform::RegistryKey::create(platform::Hive::CurrentUser, source::kProductKey, key);
    return status == platform::RegStatus::Ok ? writeDisplaySettings(platform::Hive::CurrentUser, *key) : status;
}

int SceneSaver::onWindowMessage(const WindowMessage& message) {
    handleResize(message);
    return ScreenSaverHost::onWindowMessage(message);
}

// Maximising and restoring post an end-of-resize; each end-of-resize resets the first unit's
// device, but only when the window's size really changed.
void SceneSaver::handleResize(const WindowMessage& message) {
    using Kind = WindowMessage::Kind;
    using SizeState = WindowMessage::SizeState;
    if (message.kind == Kind::Size) {
        // Decided before maximized_ changes, since a restore counts only when the window was
        // maximised until now. Minimising leaves the flag alone, so maximise, minimise, restore
        // still posts an end-of-resize.
        bool post = message.sizeState == SizeState::Maximized ||
                    (message.sizeState == SizeState::Restored && maximized_);
        if (message.sizeState == SizeState::Maximized)
            maximized_ = true;
        else if (message.sizeState == SizeState::Restored)
            maximized_ = false;
        if (post) {
            WindowMessage end;
            end.kind = Kind::EndResize;
            end.surface = message.surface;
            postMessage(end);
        }
        return;
    }
    if (message.kind != Kind::EndResize || !drawsIntoWindow()) return;
    int width = 0, height = 0;
    // The last size starts at 0 x 0, so the first end-of-resize with a real size resets the
    // device, and a second one at the same size does nothing.
    if (!mainClientSize(width, height) || (width == lastWidth_ && height == lastHeight_)) return;
    setBackBufferSize(0, width, height);
    resetUnit(0);
    lastWidth_ = width;
    lastHeight_ = height;
}

void SceneSaver::onUnitCreated(int index) {
    if (!isSaverMode() || index < 0 || index >= kUnitTableSize || units_[index].scene) return;
    // The picture list's random draws (the mode for "Random", folders, the maxFiles subset)
    // must come from this run's seed, not from the unseeded sequence.
    seedGenerator();
    source::configfilelist& pictures = settings_.pictures();
    std::string playList = pictures.buildPlayList();
    auto scene = std::make_unique<WaterScene>(desktopCapture(index));
    scene->setWaitForPictures(options_.waitForPictures);
    scene->init(std::move(playList), pictures.randomizeOrder != 0, settings_.water());
    if (options_.seed) seedGenerator();  // in place of the time the scene seeded with
    units_[index].scene = std::move(scene);
}

// A full-screen unit's desktop is its own display's part of a root that may span several (the
// root of its own X screen); a test window's is the primary display's (the first); the capture
// finds a daemon window's.
ScreenCaptureFn SceneSaver::desktopCapture(int unit) const {
    if (!options_.captureDesktop) return [](Picture&) { return false; };
    const int display = mode() == SaverMode::Embedded ? -1 : unitDisplay(unit);
    platform::ScreenArea area;
    if (display >= 0 && static_cast<size_t>(display) < displays().size()) {
        const platform::DisplayInfo& bounds = displays()[static_cast<size_t>(display)];
        area = {bounds.x, bounds.y, bounds.width, bounds.height, bounds.otherScreen};
    }
    return [area](Picture& picture) {
        platform::CapturedScreen screen;
        if (!platform::captureScreen(screen, area)) return false;
        picture.rgb = std::move(screen.rgb);
        picture.width = screen.width;
        picture.height = screen.height;
        return true;
    };
}

void SceneSaver::seedGenerator() const {
    // The optional itself is tested, not its value, so a seed of 0 is a real seed and does not
    // fall back to the time.
    coms::seedRandom(options_.seed ? *options_.seed : static_cast<uint32_t>(std::time(nullptr)));
    coms::nextRandom();  // discarded, as the scene's own seeding does
}

void SceneSaver::onUnitSelected(int index) {
    // An index outside the table clears the selection; currentScene is then null and the hooks
    // below skip the scene.
    current_ = index >= 0 && index < kUnitTableSize ? &units_[index] : nullptr;
}

bool SceneSaver::onCheckDevice(const DeviceCandidate&) { return true; }

int SceneSaver::onDeviceCreated() {
    if (options_.music && settings_.music().enabled) startMusic(settings_.music().buildPlayList());
    return 0;
}

int SceneSaver::onDeviceReady() {
    RenderDevice* device = currentDevice();
    if (!device) return 0;
    prepareSceneDevice(*device, light_);
    WaterScene* scene = currentScene();
    if (!scene) return 0;
    return scene->restore(device, showsBuiltInPictures());
}

bool SceneSaver::showsBuiltInPictures() const {
    if (options_.preview) return true;
    if (mode() != SaverMode::Preview) return false;
    return !options_.previewShowsList || SharedPictureList::instance().count() == 0;
}

int SceneSaver::onFrame() {
    // The window appears once its first frame has been drawn and presented.
    if (frameCounter_ == 1) showMainWindow();
    ++frameCounter_;
    timer_.tick();
    if (frameCounter_ > 2 && timer_.elapsed > lateFrameSeconds(frameRate())) ++lateFrames_;
    return 0;
}

int SceneSaver::onDrawUnit() {
    RenderDevice* device = currentDevice();
    if (device) drawSceneFrame(*device, currentScene(), light_, static_cast<float>(timer_.elapsed));
    return 0;
}

int SceneSaver::onDeviceLost() {
    // Only release is called and the scene object stays, so a later onDeviceReady can restore it.
    // onDeviceDestroyed drops the object itself, which leaves the slot free for a new scene.
    if (WaterScene* scene = currentScene()) scene->release();
    return 0;
}

int SceneSaver::onDeviceDestroyed() {
    if (current_) current_->scene.reset();
    return 0;
}

}  // namespace screensaver
