// The host's run, from the command's mode to the last unit torn down. The contract and the hook
// order are in ScreenSaverHost.h; the command line is read by SaverCommand.cpp and the display
// settings are kept by DisplaySettings.cpp, beside this file.
//
// Index of this file (each section opens with a "// ----" line):
//   input translation     the backend's events as window messages
//   life and modes        create (open the display, offer each one to onCheckDevice), run,
//                         configuration, the saver modes, the preview's delay
//   render units          which units a mode gets, their surfaces and devices, set-up, tear-down
//   messages and frames   input delivery, one frame over every unit, the ending rules
//   default hooks         what a hook does when the application does not fill it in
//   services              for the application: current device, resize and reset, posted
//                         messages, errors, offscreen size, display settings and their dialog
#include "screensaver/host/ScreenSaverHost.h"

#include <chrono>
#include <cstdio>

namespace screensaver {

using platform::InputEvent;
using platform::InputKind;
using platform::SurfaceKind;
using platform::SurfaceRequest;

namespace {

// ---- input translation

constexpr int kTestWindowWidth = 800;
constexpr int kTestWindowHeight = 600;
constexpr int kMovesThatEnd = 6;
constexpr int kIdleWaitMs = 100;
constexpr auto kPreviewDelay = std::chrono::milliseconds(500);

WindowMessage messageOf(const InputEvent& event) {
    WindowMessage message;
    message.surface = event.surface;
    message.x = event.x;
    message.y = event.y;
    message.key = event.key;
    switch (event.kind) {
    case InputKind::Key: message.kind = WindowMessage::Kind::Key; break;
    case InputKind::MouseButton: message.kind = WindowMessage::Kind::MouseButton; break;
    case InputKind::MouseMove: message.kind = WindowMessage::Kind::MouseMove; break;
    case InputKind::FocusLost: message.kind = WindowMessage::Kind::FocusLost; break;
    case InputKind::Close: message.kind = WindowMessage::Kind::Close; break;
    case InputKind::Quit:
    case InputKind::None: message.kind = WindowMessage::Kind::Quit; break;
    case InputKind::Maximized:
        message.kind = WindowMessage::Kind::Size;
        message.sizeState = WindowMessage::SizeState::Maximized;
        break;
    case InputKind::Restored:
        message.kind = WindowMessage::Kind::Size;
        message.sizeState = WindowMessage::SizeState::Restored;
        break;
    case InputKind::Resized:
        // The backend reports a size once the user is done resizing.
        message.kind = WindowMessage::Kind::EndResize;
        break;
    }
    return message;
}

}  // namespace

// ---- life and modes

ScreenSaverHost::ScreenSaverHost() = default;

ScreenSaverHost::~ScreenSaverHost() {
    if (!units_.empty()) tearDownUnits();
    if (backend_ && displayOpen_) backend_->close();
}

bool ScreenSaverHost::isSaverMode() const {
    return mode() == SaverMode::Preview || mode() == SaverMode::Test || mode() == SaverMode::FullScreen ||
           mode() == SaverMode::Embedded;
}

int ScreenSaverHost::create(platform::DisplayBackend& backend, const SaverCommand& command, DeviceFactory factory) {
    backend_ = &backend;
    command_ = command;
    factory_ = std::move(factory);
    if (!command.error.empty()) {
        error_ = command.error;
        return -1;
    }
    if (mode() == SaverMode::PasswordChange) return 0;
    std::string openError;
    displayOpen_ = backend.open(openError);
    if (displayOpen_)
        displays_ = backend.displays();
    else if (isSaverMode())
        error_ = openError;
    onLoadSettings();
    for (size_t i = 0; i < displays_.size(); ++i) {
        DeviceCandidate candidate{static_cast<int>(i), &displays_[i], displaySettings_.forDisplay(i).disableHardware};
        accepted_.push_back(onCheckDevice(candidate));
    }
    return error_.empty() ? 0 : -1;
}

int ScreenSaverHost::run() {
    if (error_.empty()) {
        if (mode() == SaverMode::Configuration)
            runConfiguration();
        else if (isSaverMode())
            runSaver();
        // Password change: this platform has no screen-saver password of its own.
    }
    // In a window of others (a daemon's, a settings panel's) no one could answer a box, and
    // it would keep the saver from ending: the error output is the record.
    const bool othersWindow = mode() == SaverMode::Embedded || (mode() == SaverMode::Preview && command_.window != 0);
    if (!error_.empty() && othersWindow)
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), error_.c_str());
    else if (!error_.empty() && backend_)
        backend_->showMessage(title_, error_);
    if (backend_ && displayOpen_) {
        backend_->close();
        displayOpen_ = false;
    }
    return 0;
}

void ScreenSaverHost::runConfiguration() { onConfigure(command_.window, command_.hasWindow); }

void ScreenSaverHost::runSaver() {
    running_ = true;
    if (mode() == SaverMode::Preview && !command_.hasWindow) {
        setError(kPreviewNeedsWindow);
        return;
    }
    planUnits();
    if (running_ && setUpUnits()) {
        while (processMessages()) {
            // With every display left black there is nothing to draw: wait for the input.
            if (units_.empty())
                backend_->waitEvent(kIdleWaitMs);
            else
                drawFrame();
        }
    }
    tearDownUnits();
    running_ = false;
}

// The preview draws a moment after its window exists, as the display settings panel expects.
void ScreenSaverHost::waitBeforePreview() {
    auto until = std::chrono::steady_clock::now() + kPreviewDelay;
    while (processMessages()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        backend_->waitEvent(static_cast<int>(left.count()));
    }
}

// ---- render units

void ScreenSaverHost::planUnits() {
    units_.clear();
    if (mode() == SaverMode::FullScreen && offscreenWidth_ == 0) {
        for (size_t i = 0; i < displays_.size(); ++i) {
            if (!accepted_[i]) continue;
            if (displaySettings_.forDisplay(i).leaveBlack) {
                blackDisplays_.push_back(static_cast<int>(i));
                continue;
            }
            Unit unit;
            unit.display = static_cast<int>(i);
            units_.push_back(std::move(unit));
        }
        if (units_.empty() && blackDisplays_.empty()) setError("No display can show the screen saver.");
        return;
    }
    if (!displays_.empty() && !accepted_.front()) {
        setError("The display cannot show the screen saver.");
        return;
    }
    units_.emplace_back();
}

SurfaceRequest ScreenSaverHost::requestFor(const Unit& unit) const {
    SurfaceRequest request;
    request.title = title_;
    request.display = unit.display;
    const ScreenSettings& settings = displaySettings_.forDisplay(static_cast<size_t>(unit.display));
    // "Disable hardware" asks for drawing without the graphics processor: the CPU renderer.
    request.drawing = settings.disableHardware ? platform::Drawing::Pixels : platform::Drawing::Best;
    // The first unit's window is shown once its first frame is drawn (showMainWindow).
    request.hidden = &unit == &units_.front();
    request.frameRate = frameRate();
    switch (mode()) {
    case SaverMode::FullScreen:
        if (offscreenWidth_ > 0) {
            request.kind = SurfaceKind::Offscreen;
            request.width = offscreenWidth_;
            request.height = offscreenHeight_;
            request.vsync = false;
            break;
        }
        request.kind = SurfaceKind::FullScreen;
        request.mode.width = static_cast<int>(settings.width);
        request.mode.height = static_cast<int>(settings.height);
        request.mode.format = static_cast<platform::ModeFormat>(settings.format);
        break;
    case SaverMode::Test:
        request.kind = SurfaceKind::TestWindow;
        request.width = kTestWindowWidth;
        request.height = kTestWindowHeight;
        break;
    default:
        request.kind = SurfaceKind::Foreign;
        request.foreignWindow = command_.window;
        request.hidden = false;
        break;
    }
    return request;
}

bool ScreenSaverHost::createUnitDevice(Unit& unit, int index) {
    std::string error;
    const SurfaceRequest request = requestFor(unit);
    unit.surface = backend_->createSurface(request, error);
    if (unit.surface < 0) {
        setError(error);
        return false;
    }
    unit.created = true;
    // A window of others may be closed by its owner at any moment, even while its surface was
    // being made: the run then ends as a later close would, without an error or a device.
    if (request.kind == SurfaceKind::Foreign) {
        if (mode() == SaverMode::Preview)
            waitBeforePreview();
        else
            processMessages();
        if (!running_) return false;
    }
    platform::SurfaceInfo info = backend_->surfaceInfo(unit.surface);
    if (unit.backBufferWidth == 0) {
        unit.backBufferWidth = info.width;
        unit.backBufferHeight = info.height;
    }
    if (!factory_ || !(info.hasGl || info.hasPixels)) return true;
    platform::render::DeviceSize size;
    size.backBufferWidth = info.width;
    size.backBufferHeight = info.height;
    if (offscreenWidth_ > 0) {
        size.screenWidth = offscreenWidth_;
        size.screenHeight = offscreenHeight_;
    } else if (!displays_.empty()) {
        // The unit's own display's shape (a window's is the primary's): a second monitor of
        // another shape would show every picture stretched.
        const auto display = static_cast<size_t>(unit.display);
        const platform::DisplayInfo& shape = displays_[display < displays_.size() ? display : 0];
        size.screenWidth = shape.width;
        size.screenHeight = shape.height;
    }
    if (info.hasGl) backend_->makeCurrent(unit.surface);
    unit.device = factory_(info, size, error);
    if (!unit.device) {
        setError(error.empty() ? "The display's OpenGL driver cannot draw the screen saver (unit " +
                                     std::to_string(index + 1) + ")."
                               : error);
        return false;
    }
    return true;
}

bool ScreenSaverHost::setUpUnits() {
    for (int display : blackDisplays_) {
        SurfaceRequest request;
        request.kind = SurfaceKind::Black;
        request.display = display;
        request.title = title_;
        std::string error;
        int surface = backend_->createSurface(request, error);
        if (surface < 0) {
            setError(error);
            return false;
        }
        blackSurfaces_.push_back(surface);
    }
    for (size_t i = 0; i < units_.size(); ++i) {
        onUnitCreated(static_cast<int>(i));
        if (!createUnitDevice(units_[i], static_cast<int>(i))) return false;
    }
    for (size_t i = 0; i < units_.size(); ++i) {
        selectUnit(static_cast<int>(i));
        if (onDeviceCreated() < 0) {
            setError("The screen saver could not start on its display.");
            return false;
        }
        if (onDeviceReady() < 0) {
            setError("The screen saver could not prepare its display.");
            return false;
        }
        units_[i].ready = true;
    }
    return running_;
}

void ScreenSaverHost::tearDownUnits() {
    for (size_t i = 0; i < units_.size(); ++i) {
        Unit& unit = units_[i];
        if (unit.surface < 0) continue;
        selectUnit(static_cast<int>(i));
        if (unit.ready) onDeviceLost();
        unit.ready = false;
        if (unit.created) onDeviceDestroyed();
        unit.created = false;
        unit.device.reset();
        backend_->destroySurface(unit.surface);
        unit.surface = -1;
    }
    units_.clear();
    for (int surface : blackSurfaces_) backend_->destroySurface(surface);
    blackSurfaces_.clear();
    blackDisplays_.clear();
    current_ = -1;
}

// A pixel surface's memory may move between frames (a resize, a new window surface).
void ScreenSaverHost::bindPixels(Unit& unit) {
    if (!unit.device) return;
    const platform::render::PixelTarget target = backend_->pixelTarget(unit.surface);
    if (target.pixels != nullptr) unit.device->bindTarget(target);
}

void ScreenSaverHost::selectUnit(int index) {
    current_ = index;
    backend_->makeCurrent(units_[index].surface);
    onUnitSelected(index);
}

// ---- messages and frames

bool ScreenSaverHost::processMessages() {
    InputEvent event;
    while (running_ && backend_->pollEvent(event)) onWindowMessage(messageOf(event));
    std::deque<WindowMessage> posted;
    posted.swap(posted_);
    for (const WindowMessage& message : posted)
        if (running_) onWindowMessage(message);
    return running_;
}

void ScreenSaverHost::drawFrame() {
    onFrame();
    for (size_t i = 0; i < units_.size() && running_; ++i) {
        selectUnit(static_cast<int>(i));
        bindPixels(units_[i]);
        onDrawUnit();
    }
    if (frameObserver_ && !frameObserver_(*this)) running_ = false;
    for (const Unit& unit : units_) backend_->present(unit.surface);
}

int ScreenSaverHost::defaultWindowMessage(const WindowMessage& message) {
    using Kind = WindowMessage::Kind;
    bool fullScreen = mode() == SaverMode::FullScreen;
    switch (message.kind) {
    case Kind::Quit:
    case Kind::Close: running_ = false; break;
    case Kind::Key:
        if (fullScreen || (mode() == SaverMode::Test && message.key == platform::KeyCode::Escape)) running_ = false;
        break;
    case Kind::MouseButton:
    case Kind::FocusLost:
        if (fullScreen) running_ = false;
        break;
    case Kind::MouseMove:
        if (!fullScreen || (mouseKnown_ && message.x == lastMouseX_ && message.y == lastMouseY_)) break;
        mouseKnown_ = true;
        lastMouseX_ = message.x;
        lastMouseY_ = message.y;
        if (++mouseMoves_ >= kMovesThatEnd) running_ = false;
        break;
    case Kind::Size:
    case Kind::EndResize: break;
    }
    return 0;
}

// ---- default hooks

int ScreenSaverHost::onConfigure(uint64_t, bool) { return 0; }
void ScreenSaverHost::onLoadSettings() {}
int ScreenSaverHost::onWindowMessage(const WindowMessage& message) { return defaultWindowMessage(message); }
void ScreenSaverHost::onUnitCreated(int) {}
void ScreenSaverHost::onUnitSelected(int) {}
bool ScreenSaverHost::onCheckDevice(const DeviceCandidate&) { return true; }
int ScreenSaverHost::onDeviceCreated() { return 0; }
int ScreenSaverHost::onDeviceReady() { return 0; }
int ScreenSaverHost::onFrame() { return 0; }
int ScreenSaverHost::onDrawUnit() { return 0; }
int ScreenSaverHost::onDeviceLost() { return 0; }
int ScreenSaverHost::onDeviceDestroyed() { return 0; }

// ---- services

platform::render::RenderDevice* ScreenSaverHost::currentDevice() const {
    if (current_ < 0 || current_ >= static_cast<int>(units_.size())) return nullptr;
    return units_[current_].device.get();
}

void ScreenSaverHost::showMainWindow() {
    if (!units_.empty() && !mainShown_) {
        backend_->show(units_.front().surface);
        mainShown_ = true;
    }
}

bool ScreenSaverHost::mainClientSize(int& width, int& height) const {
    if (units_.empty() || units_.front().surface < 0) return false;
    platform::SurfaceInfo info = backend_->surfaceInfo(units_.front().surface);
    width = info.width;
    height = info.height;
    return true;
}

void ScreenSaverHost::setBackBufferSize(int unit, int width, int height) {
    if (unit >= 0 && unit < static_cast<int>(units_.size())) {
        units_[unit].backBufferWidth = width;
        units_[unit].backBufferHeight = height;
    }
}

void ScreenSaverHost::resetUnit(int index) {
    if (index < 0 || index >= static_cast<int>(units_.size())) return;
    Unit& unit = units_[index];
    // A unit still being set up (a preview resized while it waits) is made at the new size.
    if (!unit.ready) return;
    selectUnit(index);
    onDeviceLost();
    unit.ready = false;
    if (unit.device) unit.device->resize(unit.backBufferWidth, unit.backBufferHeight);
    if (onDeviceReady() < 0) {
        setError("The screen saver could not prepare its window again after a resize.");
        return;
    }
    unit.ready = true;
}

void ScreenSaverHost::postMessage(const WindowMessage& message) { posted_.push_back(message); }

void ScreenSaverHost::setError(std::string text) {
    if (error_.empty()) error_ = std::move(text);
    running_ = false;
}

void ScreenSaverHost::setOffscreenSize(int width, int height) {
    offscreenWidth_ = width;
    offscreenHeight_ = height;
}

void ScreenSaverHost::readDisplaySettings(platform::Hive hive, const platform::RegistryKey& key) {
    displaySettings_ = screensaver::readDisplaySettings(hive, key, displays_);
}

platform::RegStatus ScreenSaverHost::writeDisplaySettings(platform::Hive hive, platform::RegistryKey& key) const {
    return screensaver::writeDisplaySettings(hive, key, displays_, displaySettings_);
}

bool ScreenSaverHost::openDisplaySettingsDialog(uint64_t parentWindow) {
    return displayDialog_ && displayDialog_(*this, parentWindow);
}

}  // namespace screensaver
