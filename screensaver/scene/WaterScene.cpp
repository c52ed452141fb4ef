#include "screensaver/scene/WaterScene.h"

#include <algorithm>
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

// A list picture, shrunk to the screen when larger (also on the picture worker).
std::optional<Picture> loadFitted(const std::string& path, uint32_t screenWidth, uint32_t screenHeight) {
    std::optional<Picture> picture = loadPicture(path);
    if (picture) shrinkToFit(*picture, screenWidth, screenHeight);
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

    int width = device->size().screenWidth, height = device->size().screenHeight;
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

    loadFirstPictures();
    if (!preview_) {
        if (!preparer_) preparer_ = std::make_unique<PicturePreparer>();
        const uint32_t n = SharedPictureList::instance().count();
        prepare(SharedPictureList::instance().randomizeOrder() ? randomIndex(n + 1) : pictureCounter_);
    }
    return render::kOk;
}

uint32_t WaterScene::randomIndex(uint32_t range) const {
    return static_cast<uint32_t>(static_cast<uint64_t>(coms::nextRandom()) * range / 32768);
}

bool WaterScene::loadInto(PictureTiles& slot, uint32_t index) {
    const SharedPictureList& list = SharedPictureList::instance();
    if (index >= list.count()) return false;
    const std::string path(list.path(index));
    if (auto picture = loadFitted(path, screenWidth_, screenHeight_)) slot.build(*device_, *picture, aspect_, path);
    return !slot.empty();
}

void WaterScene::loadFirstPictures() {
    if (preview_) {
        for (auto [slot, name] : {std::pair{backSlot_.get(), "image1.jpg"}, std::pair{frontSlot_.get(), "image2.jpg"}})
            if (auto picture = loadPicture(name)) slot->build(*device_, *picture, aspect_, name);
        return;
    }
    const SharedPictureList& list = SharedPictureList::instance();
    const uint32_t n = list.count();
    const bool random = list.randomizeOrder();
    const auto pick = [&](uint32_t index) { return random ? randomIndex(n) : index; };
    if (desktopImage_) {
        frontSlot_->build(*device_, *desktopImage_, aspect_, kDesktopSource);
        if (n > 0)
            loadInto(*backSlot_, pick(0));
        else
            backSlot_->build(*device_, *desktopImage_, aspect_, kDesktopSource);
        return;
    }
    if (n == 0) return;
    loadInto(*frontSlot_, pick(0));
    loadInto(*backSlot_, pick(n >= 2 ? 1 : 0));
}

void WaterScene::prepare(uint32_t index) {
    if (next_) {
        queuedIndex_ = index;
        return;
    }
    const SharedPictureList& list = SharedPictureList::instance();
    PicturePreparer::Loader load;
    std::string source;
    if (index < list.count()) {
        source = std::string(list.path(index));
        load = [source, w = screenWidth_, h = screenHeight_] { return loadFitted(source, w, h); };
    } else if (index == list.count() && desktopImage_) {
        source = kDesktopSource;
        load = [desktop = desktopImage_] { return std::optional<Picture>(*desktop); };
    } else {
        return;  // that change leaves the back slot as it is
    }
    Prefetch prefetch;
    prefetch.ticket = ++lastTicket_;
    prefetch.tiles = std::make_unique<PictureTiles>();
    next_ = std::move(prefetch);
    nextSource_ = std::move(source);
    preparer_->request(next_->ticket, std::move(load), aspect_);
}

void WaterScene::advancePrefetch(uint32_t tileBudget) {
    if (!next_) return;
    Prefetch& next = *next_;
    if (next.stage == Prefetch::Stage::Decoding) {
        TiledPicture tiled;
        switch (preparer_->poll(next.ticket, tiled)) {
        case PicturePreparer::State::Done:
            next.tiles->adopt(std::move(tiled), nextSource_);
            next.stage = Prefetch::Stage::Uploading;
            break;
        case PicturePreparer::State::Running: break;
        default: next.stage = Prefetch::Stage::Failed; break;
        }
    }
    if (next.stage == Prefetch::Stage::Uploading && next.tiles->uploadSome(*device_, tileBudget, &texturePool_)) {
        next.stage = next.tiles->empty() ? Prefetch::Stage::Failed : Prefetch::Stage::Ready;
        preparer_->recycle(next.tiles->takeSpentTexels());
    }
    if (next.installWhenReady) installPrefetch();
}

// Puts a finished prefetch into the back slot (a failed one leaves the slot as it is),
// then starts the change after it, if one was chosen meanwhile.
void WaterScene::installPrefetch() {
    if (next_->stage == Prefetch::Stage::Ready) {
        backSlot_->moveTexturesTo(texturePool_);
        backSlot_ = std::move(next_->tiles);
    } else if (next_->stage != Prefetch::Stage::Failed)
        return;
    next_.reset();
    if (queuedIndex_) {
        const uint32_t index = *queuedIndex_;
        queuedIndex_.reset();
        prepare(index);
    }
}

void WaterScene::release() {
    backSlot_.reset();
    frontSlot_.reset();
    surface_.reset();
    next_.reset();  // a running job's result is dropped by its ticket
    texturePool_.clear();
    queuedIndex_.reset();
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

    const SharedPictureList& list = SharedPictureList::instance();
    const uint32_t n = list.count();
    if (next_) {
        // Normally on the device long before its change; one still on its way (changes a
        // second apart) takes the back slot when it arrives, a few tiles a frame as ever.
        next_->installWhenReady = true;
        installPrefetch();
    }
    pictureCounter_ += 1;
    if (pictureCounter_ > n) pictureCounter_ = 0;
    prepare(list.randomizeOrder() ? randomIndex(n + 1) : pictureCounter_);
}

bool WaterScene::nextPictureReady() const {
    return !next_ || next_->stage == Prefetch::Stage::Ready || next_->stage == Prefetch::Stage::Failed;
}

void WaterScene::setTransforms() {
    device_->setTransform(render::TransformType::Projection, projection_);
    device_->setTransform(render::TransformType::World, world_);
    device_->setTransform(render::TransformType::View, view_);
}

}  // namespace screensaver
