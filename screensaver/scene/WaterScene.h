// The scene of one render unit: the water surface, two picture slots drawn over it and the
// picture show that decides what lies in them.
//
// Life: init (once, after creation) -> restore(device) -> updateAndDraw per frame ->
// release on device loss -> restore again ... -> destruction. All calls come from the
// render thread, with the device's GL context current from restore to release.
//
// The show starts with the desktop captured at the first restore (none in the preview,
// which shows the built-in "image1.jpg" and "image2.jpg"), then wipes through the play
// list, each once per round. Every list picture, the first ones of a restore included, is
// decoded, padded and cut into tiles by a worker thread (ahead of its change) and uploaded a
// few tiles per frame, so loading never stalls a frame: a slot stays empty until its first
// picture arrives. The index of each change is therefore chosen one change early (with
// randomizeOrder, the random draw for a change happens at the change before it).
//
// An entry that cannot be shown (unreadable, damaged, too large) is passed over with one
// line on the error output (the first time), and the next entry of the round is loaded in its place; after a
// whole round of failures the slot keeps what it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "platform/maths/Matrix.h"
#include "platform/render/RenderDevice.h"
#include "screensaver/loaders/Picture.h"
#include "screensaver/water/WaterClock.h"
#include "source/configwater.h"

namespace screensaver {

class PictureTiles;
class PicturePreparer;
class WaterSurface;

// The water fields of the settings, as the scene copies them.
struct WaterSettings {
    int32_t randomColor = 1;
    int32_t waterRipple = 1;
    int32_t animSpeed = 26;
    int32_t waterSize = 120;
};

WaterSettings waterSettingsOf(const source::configwater& water);

// Reads the screen as it is now into a picture; false when it cannot.
using ScreenCaptureFn = std::function<bool(Picture&)>;

class WaterScene {
public:
    // capture: how the scene takes the desktop at its first restore.
    explicit WaterScene(ScreenCaptureFn capture);
    ~WaterScene();
    WaterScene(const WaterScene&) = delete;
    WaterScene& operator=(const WaterScene&) = delete;

    // playList: a play list block, or empty for none (the list is then kept as it was).
    // Seeds the process-wide generator with the time.
    void init(std::string playList, bool randomizeOrder, const source::configwater& water) {
        init(std::move(playList), randomizeOrder, waterSettingsOf(water));
    }
    void init(std::string playList, bool randomizeOrder, const WaterSettings& water);

    platform::render::Status restore(platform::render::RenderDevice* device, bool preview);
    void release();
    platform::render::Status updateAndDraw(float dt);
    void changePicture();

    // What the slots show, for the host's diagnostics and for tests.
    const PictureTiles* backSlot() const { return backSlot_.get(); }
    const PictureTiles* frontSlot() const { return frontSlot_.get(); }
    const WaterSurface* surface() const { return surface_.get(); }
    const WaterClock& clock() const { return clock_; }
    // True when the picture of the next change is decoded and fully uploaded.
    bool nextPictureReady() const;
    // Each frame waits until the picture on its way is loaded and on the device: a run on a
    // simulated clock then shows what a real one shows when loading is quick.
    void setWaitForPictures(bool on) { waitForPictures_ = on; }

private:
    enum class Slot { Back, Front };
    // A picture on its way to a slot: the round's index it shows and its tiles on their way
    // to the device. An entry that fails to load passes the job on to the next one.
    struct Prefetch {
        enum class Stage { Decoding, Uploading, Ready, Failed };
        uint64_t ticket = 0;
        Stage stage = Stage::Decoding;
        std::unique_ptr<PictureTiles> tiles;
        uint32_t index = 0;
        uint32_t failures = 0;  // entries passed over before this one
        Slot slot = Slot::Back;
        bool installWhenReady = false;  // a start's picture, or its change came before it was ready
    };

    void buildPreviewPictures();
    uint32_t randomIndex(uint32_t range) const;
    // The show's round: the list's pictures, then the desktop (index n) when there is one.
    uint32_t roundSize() const;
    uint32_t nextInRound(uint32_t index) const;
    // Starts the next picture's load: a start's slot still to fill, else the next change's.
    void prepareNext();
    // Loads entry index for the prefetch; false when that index shows nothing.
    bool request(Prefetch prefetch);
    void advancePrefetch(uint32_t tileBudget);
    void passOver(const std::string& problem);
    void installPrefetch();
    void setTransforms();

    ScreenCaptureFn capture_;
    WaterSettings water_;
    WaterClock clock_;
    float aspect_ = 4.0f / 3.0f;
    uint32_t screenWidth_ = 1024, screenHeight_ = 768;  // the surface's: pictures are fitted to it
    platform::maths::Matrix world_, view_, projection_;
    uint32_t pictureCounter_ = 0;
    platform::render::RenderDevice* device_ = nullptr;
    bool preview_ = false;
    std::unique_ptr<PictureTiles> backSlot_, frontSlot_;
    std::unique_ptr<WaterSurface> surface_;
    std::shared_ptr<const Picture> desktopImage_;  // shared with the worker, never changed

    std::unique_ptr<PicturePreparer> preparer_;
    uint64_t lastTicket_ = 0;
    std::optional<Prefetch> next_;
    // Textures of replaced slots, reused by the next pictures: creating and freeing a big
    // picture's textures would stall frames.
    std::vector<std::unique_ptr<platform::render::Texture>> texturePool_;
    std::string nextSource_;
    std::vector<Slot> startFills_;  // the slots a restore still has to fill, in order
    bool waitForPictures_ = false;
    std::set<std::string> reported_;  // entries passed over, each said once
};

}  // namespace screensaver
