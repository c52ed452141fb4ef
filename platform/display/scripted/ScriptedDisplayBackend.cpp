/*
 * Plays a display in memory: surfaces are records in a vector, and presenting them is the clock
 * that releases scripted input. A surface's number is its index into both surfaces_ and infos_,
 * which grow together and never shrink, so numbers stay stable and a destroyed surface's record
 * can still be read. createSurface needs open() first, while the other calls check only the
 * surface number. present() advances frames_, and pollEvent() compares the front of the script
 * with it.
 */
#include "platform/display/scripted/ScriptedDisplayBackend.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

ScriptedDisplayBackend::ScriptedDisplayBackend(std::vector<DisplayInfo> displays) : displays_(std::move(displays)) {}

// Replaces whatever is left of an earlier script. Only the front entry is ever tested, so entries
// belong in ascending afterFrames: one for frame 5 placed first holds back one for frame 2.
void ScriptedDisplayBackend::script(std::vector<ScriptedInput> inputs) { inputs_.assign(inputs.begin(), inputs.end()); }

bool ScriptedDisplayBackend::open(std::string& error) {
    if (!openError_.empty()) {
        error = openError_;
        return false;
    }
    open_ = true;
    return true;
}

void ScriptedDisplayBackend::close() { open_ = false; }

bool ScriptedDisplayBackend::valid(int surface) const {
    return surface >= 0 && surface < static_cast<int>(surfaces_.size()) && surfaces_[surface].alive;
}

int ScriptedDisplayBackend::createSurface(const SurfaceRequest& request, std::string& error) {
    if (!open_) {
        error = "The display is not open.";
        return -1;
    }
    // Destroyed surfaces still count here. With failFrom_ at 2, the third creation fails even if
    // the first two surfaces are gone.
    if (failFrom_ >= 0 && static_cast<int>(surfaces_.size()) >= failFrom_) {
        error = "No usable OpenGL context.";
        return -1;
    }
    SurfaceInfo info;
    switch (request.kind) {
    case SurfaceKind::FullScreen:
    case SurfaceKind::Black: {
        const DisplayInfo& d = displays_.at(request.display);
        info.width = request.mode.width > 0 ? request.mode.width : d.width;
        info.height = request.mode.height > 0 ? request.mode.height : d.height;
        break;
    }
    case SurfaceKind::Foreign:
        info.width = 320;
        info.height = 240;
        break;
    case SurfaceKind::TestWindow:
    case SurfaceKind::Offscreen:
        info.width = request.width;
        info.height = request.height;
        break;
    }
    Surface surface{request, true, !request.hidden, 0, {}};
    if (request.drawing == Drawing::Pixels && request.kind != SurfaceKind::Black) {
        info.hasPixels = true;
        surface.pixels.assign(static_cast<size_t>(info.width) * static_cast<size_t>(info.height), 0);
    }
    surfaces_.push_back(std::move(surface));
    infos_.push_back(info);
    // A black surface leaves the current one as it was, matching makeCurrent, which refuses that
    // kind.
    current_ = request.kind == SurfaceKind::Black ? current_ : static_cast<int>(surfaces_.size()) - 1;
    return static_cast<int>(surfaces_.size()) - 1;
}

// Queues no Resized event; a test scripts that itself. The pixels restart at zero, and a target
// handed out earlier may point at freed memory.
void ScriptedDisplayBackend::setSurfaceSize(int surface, int width, int height) {
    infos_.at(surface).width = width;
    infos_.at(surface).height = height;
    if (infos_[surface].hasPixels)
        surfaces_.at(surface).pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

SurfaceInfo ScriptedDisplayBackend::surfaceInfo(int surface) {
    return valid(surface) ? infos_[surface] : SurfaceInfo{};
}

bool ScriptedDisplayBackend::makeCurrent(int surface) {
    if (!valid(surface) || surfaces_[surface].request.kind == SurfaceKind::Black) return false;
    current_ = surface;
    return true;
}

render::PixelTarget ScriptedDisplayBackend::pixelTarget(int surface) {
    if (!valid(surface) || !infos_[surface].hasPixels) return {};
    const SurfaceInfo& info = infos_[surface];
    // The last value is the row length in bytes: 320 pixels of 4 bytes give 1280.
    return {surfaces_[surface].pixels.data(), info.width, info.height, info.width * 4};
}

void ScriptedDisplayBackend::present(int surface) {
    if (!valid(surface)) return;
    int n = ++surfaces_[surface].presents;
    // The highest count of any one surface, not the sum: two surfaces presented three times each
    // make 3 frames.
    frames_ = std::max(frames_, n);
}

void ScriptedDisplayBackend::show(int surface) {
    if (valid(surface)) surfaces_[surface].shown = true;
}

void ScriptedDisplayBackend::destroySurface(int surface) {
    if (valid(surface)) surfaces_[surface].alive = false;
    if (current_ == surface) current_ = -1;
}

bool ScriptedDisplayBackend::pollEvent(InputEvent& event) {
    if (!inputs_.empty() && inputs_.front().afterFrames <= frames_) {
        event = inputs_.front().event;
        inputs_.pop_front();
        return true;
    }
    // Input that is due goes out before the Quit, which is sent once; input scheduled for later
    // frames does not delay it.
    if (!quitSent_ && frames_ >= quitAfterFrames) {
        quitSent_ = true;
        event = InputEvent{};
        event.kind = InputKind::Quit;
        return true;
    }
    return false;
}

// Nothing arrives by waiting (the script is keyed to frames), but the time does pass.
void ScriptedDisplayBackend::waitEvent(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ScriptedDisplayBackend::showMessage(const std::string& caption, const std::string& text) {
    messages_.push_back(caption + ": " + text);
}

}  // namespace platform
