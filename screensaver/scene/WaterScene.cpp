#include "screensaver/scene/WaterScene.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "coms/random/random.h"
#include "screensaver/loaders/LoadPicture.h"
#include "screensaver/loaders/PicturePreparer.h"
#include "screensaver/loaders/ShrinkPicture.h"
#include "screensaver/scene/Camera.h"
#include "screensaver/scene/DrawPictures.h"
#include "screensaver/scene/PictureTiles.h"
#include "screensaver/scene/SharedPictureList.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {

namespace render = platform::render;

namespace {

// Tiles uploaded per frame while the next picture makes its way to the device (1 MiB): a
// 12-megapixel photo is on the device in about a second, well before its change.
constexpr uint32_t kTilesPerFrame = 4;
constexpr const char* kDesktopSource = "desktop";
constexpr uint32_t kBlack = 0xFF000000u;

// A list picture, decoded at the scale the screen needs and fitted to it (on the picture
// worker).
PictureResult loadFitted(const std::string& path, uint32_t screenWidth, uint32_t screenHeight) {
    PictureResult picture = loadPicture(path, screenWidth, screenHeight);
    if (picture && !shrinkToFit(*picture, screenWidth, screenHeight)) enlargeToFit(*picture, screenWidth, screenHeight);
    return picture;
}

}  // namespace

WaterSettings waterSettingsOf(const source::configwater& water) {
    return {water.randomColor, water.waterRipple, water.animSpeed, water.waterSize};
}

WaterScene::WaterScene(ScreenCaptureFn capture) : capture_(std::move(capture)) {
    SharedPictureList::instance().attach();
}

WaterScene::~WaterScene() {
    // Slots, surface and pooled textures go first, while the device can still free them. detach
    // comes last because it may empty the shared list.
    release();
    preparer_.reset();
    desktopImage_.reset();
    SharedPictureList::instance().detach();
}

void WaterScene::init(std::string playList, bool randomizeOrder, const WaterSettings& water) {
    coms::seedRandom(static_cast<uint32_t>(std::time(nullptr)));
    coms::nextRandom();
    water_ = water;
    // The settings file is outside input: keep the grid within what the surface is made for.
    water_.waterSize =
        std::clamp(water_.waterSize, source::configwater::kSmallestWaterSize, source::configwater::kLargestWaterSize);
    water_.animSpeed = std::clamp(water_.animSpeed, 1, 100);
    clock_.setAnimSpeed(water_.animSpeed);
    SharedPictureList& list = SharedPictureList::instance();
    list.setRandomizeOrder(randomizeOrder);
    if (!playList.empty()) list.replace(std::move(playList));
}

render::Status WaterScene::restore(render::RenderDevice* device, bool preview) {
    if (device == nullptr) return render::kFail;
    preview_ = preview;
    if (!desktopImage_ && !preview) {
        Picture desktop;
        if (capture_(desktop) && !desktop.empty()) desktopImage_ = std::make_shared<const Picture>(std::move(desktop));
    }
    backSlot_ = std::make_unique<PictureTiles>();
    frontSlot_ = std::make_unique<PictureTiles>();
    surface_ = std::make_unique<WaterSurface>();
    device_ = device;

    // The surface drawn on: a window of another shape than the screen (a resized test window,
    // a daemon's) would show every picture and the desktop stretched to its shape.
    int width = device->size().backBufferWidth, height = device->size().backBufferHeight;
    if (width <= 0 || height <= 0) {
        width = 1024;
        height = 768;
    }
    surface_->init(width, height, water_.waterSize, water_.randomColor, water_.waterRipple);
    aspect_ = static_cast<float>(width) / static_cast<float>(height);
    screenWidth_ = static_cast<uint32_t>(width);
    screenHeight_ = static_cast<uint32_t>(height);
    const Camera camera = makeCamera(surface_->worldWidth, aspect_);
    world_ = camera.world;
    view_ = camera.view;
    projection_ = camera.projection;
    setTransforms();

    if (preview_) {
        buildPreviewPictures();
        return render::kOk;
    }
    if (!preparer_) preparer_ = std::make_unique<PicturePreparer>();
    // The show starts over: the desktop in front, the round's first picture behind it;
    // without the desktop, the first two pictures.
    startFills_.clear();
    if (desktopImage_)
        frontSlot_->build(*device_, *desktopImage_, aspect_, kDesktopSource);
    else
        startFills_.push_back(Slot::Front);
    startFills_.push_back(Slot::Back);
    pictureCounter_ = 0;
    prepareNext();
    return render::kOk;
}

// Scales a draw below 32768 to an index below range: a draw of 16384 with range 5 gives 81920 /
// 32768, cut to 2. The product is taken in 64 bits so that a large range cannot wrap it.
uint32_t WaterScene::randomIndex(uint32_t range) const {
    return static_cast<uint32_t>(static_cast<uint64_t>(coms::nextRandom()) * range / 32768);
}

uint32_t WaterScene::roundSize() const { return SharedPictureList::instance().count() + (desktopImage_ ? 1 : 0); }

uint32_t WaterScene::nextInRound(uint32_t index) const {
    const uint32_t size = roundSize();
    return size == 0 ? 0 : (index + 1) % size;
}

void WaterScene::buildPreviewPictures() {
    for (auto [slot, name] : {std::pair{backSlot_.get(), "image1.jpg"}, std::pair{frontSlot_.get(), "image2.jpg"}})
        if (auto picture = loadPicture(name)) slot->build(*device_, *picture, aspect_, name);
}

void WaterScene::prepareNext() {
    if (next_) return;
    const uint32_t n = SharedPictureList::instance().count();
    const bool random = SharedPictureList::instance().randomizeOrder();
    while (!startFills_.empty()) {
        // A start shows list pictures (the desktop only when the list is empty).
        Prefetch fill;
        fill.slot = startFills_.front();
        fill.installWhenReady = true;
        fill.index = random && n > 0 ? randomIndex(n) : pictureCounter_;
        startFills_.erase(startFills_.begin());
        if (request(std::move(fill))) return;
    }
    Prefetch change;
    change.index = random ? randomIndex(roundSize()) : pictureCounter_;
    request(std::move(change));
}

bool WaterScene::request(Prefetch prefetch) {
    const SharedPictureList& list = SharedPictureList::instance();
    PicturePreparer::Loader load;
    std::string source;
    if (prefetch.index < list.count()) {
        source = std::string(list.path(prefetch.index));
        load = [source, w = screenWidth_, h = screenHeight_] { return loadFitted(source, w, h); };
    } else if (prefetch.index == list.count() && desktopImage_) {
        source = kDesktopSource;
        load = [desktop = desktopImage_] { return PictureResult(*desktop); };
    } else {
        return false;  // an empty list without the desktop: the slot stays as it is
    }
    if (!list.randomizeOrder()) pictureCounter_ = nextInRound(prefetch.index);
    prefetch.ticket = ++lastTicket_;
    prefetch.stage = Prefetch::Stage::Decoding;
    prefetch.tiles = std::make_unique<PictureTiles>();
    next_ = std::move(prefetch);
    nextSource_ = std::move(source);
    preparer_->request(next_->ticket, std::move(load), aspect_);
    return true;
}

void WaterScene::advancePrefetch(uint32_t tileBudget) {
    while (next_ && next_->stage == Prefetch::Stage::Decoding) {
        TiledPicture tiled;
        std::string problem;
        const PicturePreparer::State state = waitForPictures_ ? preparer_->wait(next_->ticket, tiled, problem)
                                                              : preparer_->poll(next_->ticket, tiled, problem);
        if (state == PicturePreparer::State::Running) return;
        if (state == PicturePreparer::State::Done) {
            next_->tiles->adopt(std::move(tiled), nextSource_);
            next_->stage = Prefetch::Stage::Uploading;
        } else {
            passOver(problem);
        }
    }
    if (!next_) return;
    Prefetch& next = *next_;
    if (waitForPictures_) tileBudget = UINT32_MAX;
    if (next.stage == Prefetch::Stage::Uploading && next.tiles->uploadSome(*device_, tileBudget, &texturePool_)) {
        next.stage = next.tiles->empty() ? Prefetch::Stage::Failed : Prefetch::Stage::Ready;
        preparer_->recycle(next.tiles->takeSpentTexels());
    }
    if (!next.installWhenReady) return;
    installPrefetch();
    // Waiting, a start's pictures all arrive before its first frame.
    if (waitForPictures_ && next_ && next_->installWhenReady) advancePrefetch(tileBudget);
}

// Says (once a scene) why the entry on its way cannot be shown and hands its job to the next entry of the
// round; after a whole round of failures the job fails and its slot keeps what it holds.
void WaterScene::passOver(const std::string& problem) {
    Prefetch& next = *next_;
    if (reported_.insert(nextSource_).second)
        std::fprintf(stderr, "rillmere: skipped the picture %s: it %s\n", nextSource_.c_str(),
                     problem.empty() ? "cannot be shown" : problem.c_str());
    if (next.failures + 1 >= roundSize()) {
        next.stage = Prefetch::Stage::Failed;
        return;
    }
    Prefetch following;
    following.index = nextInRound(next.index);
    following.failures = next.failures + 1;
    following.slot = next.slot;
    following.installWhenReady = next.installWhenReady;
    next_.reset();
    request(std::move(following));
}

// Puts a finished prefetch into its slot (a failed one leaves the slot as it is), then starts
// the next picture's load.
void WaterScene::installPrefetch() {
    if (next_->stage == Prefetch::Stage::Ready) {
        std::unique_ptr<PictureTiles>& slot = next_->slot == Slot::Front ? frontSlot_ : backSlot_;
        slot->moveTexturesTo(texturePool_);
        slot = std::move(next_->tiles);
    } else if (next_->stage != Prefetch::Stage::Failed)
        return;
    next_.reset();
    prepareNext();
}

void WaterScene::release() {
    backSlot_.reset();
    frontSlot_.reset();
    surface_.reset();
    next_.reset();  // a running job's result is dropped by its ticket
    texturePool_.clear();
    startFills_.clear();
    device_ = nullptr;
    clock_.restart();
}

render::Status WaterScene::updateAndDraw(float dt) {
    if (device_ == nullptr || !surface_) return render::kOk;
    const WaterClock::Tick tick = clock_.advance(dt);
    if (tick.changePicture) changePicture();
    if (tick.drop) surface_->drop();
    for (int i = 0; i < tick.steps; ++i) surface_->step(surface_->eye(), tick.step);
    advancePrefetch(kTilesPerFrame);

    setTransforms();
    // A swap leaves the back buffer undefined, and the border cells' vertices move with the
    // waves: clear it, so the screen's rim outside the mesh is steadily black.
    if (!backSlot_->empty() || !frontSlot_->empty()) device_->clear(kBlack);
    const render::Status back =
        drawPictures(*device_, *surface_, *backSlot_, SlotAlpha::TextureAlpha, !frontSlot_->empty());
    const render::Status front = drawPictures(*device_, *surface_, *frontSlot_, SlotAlpha::Modulate);
    return render::failed(back) ? back : front;
}

void WaterScene::changePicture() {
    if (!surface_) return;
    surface_->toggle();
    std::swap(backSlot_, frontSlot_);
    if (preview_) return;  // the preview shows its two built-in pictures only
    if (!next_) {
        prepareNext();
        return;
    }
    // Normally on the device long before its change; one still on its way (changes a second
    // apart) takes the back slot when it arrives, a few tiles a frame as ever.
    next_->installWhenReady = true;
    installPrefetch();
}

bool WaterScene::nextPictureReady() const {
    if (!startFills_.empty()) return false;
    return !next_ || (!next_->installWhenReady &&
                      (next_->stage == Prefetch::Stage::Ready || next_->stage == Prefetch::Stage::Failed));
}

void WaterScene::setTransforms() {
    device_->setTransform(render::TransformType::Projection, projection_);
    device_->setTransform(render::TransformType::World, world_);
    device_->setTransform(render::TransformType::View, view_);
}

}  // namespace screensaver
