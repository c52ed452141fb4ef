// The CPU device: state as the GL device keeps it; draws recorded on the calling thread and,
// when the frame is due, binned by band in runs of draws and then rasterised band by band, both
// by the pool.
#include "platform/render/soft/SoftRenderDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/render/soft/BandPool.h"
#include "platform/render/soft/Binner.h"
#include "platform/render/soft/Raster.h"
#include "platform/render/soft/ThreadChoice.h"

namespace platform::render {

namespace {

using soft::BandRect;
using soft::Binner;
using soft::ShadeState;

constexpr uint32_t kMaxTextureSide = 4096;
constexpr int kMaxSide = 16384;
constexpr int kBandsPerThread = 4, kMinBandRows = 16;
// Runs of draws binned at once per thread: more than one, so a thread that finds its run
// short takes another.
constexpr int kRunsPerThread = 2;

class SoftDevice;

// Lets a texture reach its device (or learn that it is gone) before it changes.
struct DeviceLink {
    SoftDevice* device = nullptr;
};

class SoftTexture final : public Texture {
public:
    SoftTexture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height)
        : link_(std::move(link)), width_(width), height_(height), texels_(size_t{width} * height, 0) {}
    ~SoftTexture() override;
    uint32_t width() const override { return width_; }
    uint32_t height() const override { return height_; }
    Status upload(const uint32_t* texels) override;
    const uint32_t* texels() const { return texels_.data(); }
    // The framed copy for these address modes (see ShadeState), made on first use after an
    // upload; null when out of memory.
    const uint32_t* framed(TextureAddress u, TextureAddress v);
    // The batch of draws that last sampled it.
    uint64_t usedInBatch = UINT64_MAX;

private:
    std::shared_ptr<DeviceLink> link_;
    uint32_t width_, height_;
    std::vector<uint32_t> texels_;
    std::vector<uint32_t> framed_[4];  // by address modes u, v
};

class SoftDevice final : public SoftRenderDevice {
public:
    explicit SoftDevice(const DeviceSize& size)
        : link_(std::make_shared<DeviceLink>()),
          choice_(soft::ThreadChoice::fromEnvironment()),
          pool_(choice_.threads()) {
        link_->device = this;
        size_ = size;
        size_.backBufferWidth = size_.backBufferHeight = 0;  // until allocated
    }
    ~SoftDevice() override { link_->device = nullptr; }

    const DeviceSize& size() const override { return size_; }

    void resize(int width, int height) override { allocate(width, height); }

    // The back buffer at this size (the own buffer, unless a target is bound); false, with the
    // buffer and size as they were, when it cannot be had.
    bool allocate(int width, int height) {
        flush();
        width = std::clamp(width, 1, kMaxSide);
        height = std::clamp(height, 1, kMaxSide);
        if (target_.pixels == nullptr) {
            try {
                own_.assign(size_t(width) * size_t(height), 0);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        size_.backBufferWidth = width;
        size_.backBufferHeight = height;
        layBands();
        return true;
    }

    void layBands() {
        const int height = size_.backBufferHeight, threads = pool_.threads();
        bandRows_ = std::max(kMinBandRows, (height + threads * kBandsPerThread - 1) / (threads * kBandsPerThread));
        bands_ = (height + bandRows_ - 1) / bandRows_;
    }

    // The host binds its surface's memory every frame; mostly it is the same as before.
    Status bindTarget(const PixelTarget& target) override {
        const bool external = target.pixels != nullptr && target.width > 0 && target.height > 0 &&
                              target.pitchBytes >= target.width * 4 && target.pitchBytes % 4 == 0;
        if (external && target.pixels == target_.pixels && target.width == target_.width &&
            target.height == target_.height && target.pitchBytes == target_.pitchBytes)
            return kOk;
        flush();
        target_ = external ? target : PixelTarget{};
        if (external) {
            own_ = {};
            allocate(target.width, target.height);
        } else if (!allocate(size_.backBufferWidth, size_.backBufferHeight)) {
            size_.backBufferWidth = size_.backBufferHeight = 0;  // nothing to draw into
            bands_ = 0;
        }
        return external || target.pixels == nullptr ? kOk : kFail;
    }

    Status beginScene() override {
        const Status status = FixedFunctionDevice::beginScene();
        if (!failed(status)) {
            const Clock::time_point now = Clock::now();
            period_ = sceneStart_ == Clock::time_point{} ? Clock::duration::zero() : now - sceneStart_;
            sceneStart_ = now;
        }
        return status;
    }

    Status endScene() override {
        if (!leaveScene()) return kFail;
        flush();
        const int threads = choice_.afterFrame(Clock::now() - sceneStart_, period_);
        if (threads > pool_.threads()) {
            pool_.grow(threads);
            layBands();
        }
        return kOk;
    }

    Status clear(uint32_t argb, float) override {
        soft::FrameEntry entry;
        entry.clear = static_cast<int32_t>(clears_.size());
        clears_.push_back(argb);
        frame_.entries.push_back(entry);
        pending_ = true;
        return kOk;
    }

    // Kept only: there is no depth buffer (see the header).
    void setZEnable(bool on) override { zEnable_ = on; }
    void setZFunc(Compare compare) override { zFunc_ = compare; }

    void setCullMode(Cull cull) override { cull_ = cull; }
    void setAlphaBlend(bool on) override { alphaBlend_ = on; }
    void setBlend(Blend source, Blend destination) override {
        source_ = source;
        destination_ = destination;
    }

    std::unique_ptr<Texture> createTexture(uint32_t width, uint32_t height) override {
        if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
        try {
            return std::make_unique<SoftTexture>(link_, width, height);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    Status drawIndexedTriangleList(const Vertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t triangleCount) override {
        if (!drawable()) return kFail;
        if (vertexCount == 0 || triangleCount == 0) return kOk;
        if (vertices == nullptr || indices == nullptr) return kFail;
        for (uint32_t i = 0; i < triangleCount * 3; ++i)
            if (indices[i] >= vertexCount) return kFail;
        soft::FrameEntry entry;
        entry.shade = static_cast<uint32_t>(draws_.size());
        draws_.push_back(shadeState());
        if (stage_.texture != nullptr) texture()->usedInBatch = batch_;
        // Copied: the caller may reuse its arrays before the frame is binned.
        entry.firstVertex = static_cast<uint32_t>(frame_.vertices.size());
        entry.vertexCount = vertexCount;
        frame_.vertices.insert(frame_.vertices.end(), vertices, vertices + vertexCount);
        entry.firstIndex = static_cast<uint32_t>(frame_.indices.size());
        entry.triangleCount = triangleCount;
        frame_.indices.insert(frame_.indices.end(), indices, indices + size_t{3} * triangleCount);
        entry.lighting = lighting_;
        entry.transform = maths::multiply(view_, projection_);
        const ShadeState& state = draws_.back();
        entry.texelScale = soft::texelScaleOf(state.texWidth, state.texHeight);
        entry.cull = cull_;
        frame_.entries.push_back(entry);
        pending_ = true;
        return kOk;
    }

    Status finish() override {
        flush();
        return kOk;
    }

    Status readBack(std::vector<uint8_t>& rgba, int& width, int& height) override {
        flush();
        width = size_.backBufferWidth;
        height = size_.backBufferHeight;
        rgba.assign(size_t(width) * height * 4, 0);
        const BandRect surface = surfaceRows(0, height);
        for (int y = 0; y < surface.bottom; ++y) {
            const uint32_t* row = surface.pixels + y * surface.pitch;
            uint8_t* out = &rgba[size_t(y) * width * 4];
            for (int x = 0; x < surface.width; ++x, out += 4) {
                out[0] = static_cast<uint8_t>(row[x] >> 16);
                out[1] = static_cast<uint8_t>(row[x] >> 8);
                out[2] = static_cast<uint8_t>(row[x]);
                out[3] = static_cast<uint8_t>(row[x] >> 24);
            }
        }
        return kOk;
    }

    // Rasterises every recorded draw; a texture about to change calls it when it was sampled.
    void flush() {
        if (!pending_) return;
        binFrame();
        orderBands();
        pool_.run(bands_, [this](int i) { drawBand(bandOrder_[size_t(i)]); });
        frame_.clear();
        draws_.clear();
        clears_.clear();
        pending_ = false;
        ++batch_;
    }
    bool samplesPending(const SoftTexture& texture) const { return pending_ && texture.usedInBatch == batch_; }

private:
    SoftTexture* texture() const { return static_cast<SoftTexture*>(stage_.texture); }
    soft::Viewport viewport() const { return {size_.backBufferWidth, size_.backBufferHeight}; }

    ShadeState shadeState() {
        ShadeState s;
        if (SoftTexture* t = texture()) {
            s.texels = t->texels();
            s.texWidth = static_cast<int>(t->width());
            s.texHeight = static_cast<int>(t->height());
            s.framed = t->framed(stage_.addressU, stage_.addressV);
        }
        s.addressU = stage_.addressU;
        s.addressV = stage_.addressV;
        s.minFilter = stage_.minFilter;
        s.magFilter = stage_.magFilter;
        static_cast<StageOperations&>(s) = stage_;
        s.coverage = coverage_ && stage_.texture != nullptr;
        const soft::TexelScale scale = soft::texelScaleOf(s.texWidth, s.texHeight);
        s.coverageRect = {coverageRect_.u0 * scale.u, coverageRect_.v0 * scale.v, coverageRect_.u1 * scale.u,
                          coverageRect_.v1 * scale.v};
        s.specular = specular_ && lighting_.lighting;
        s.blend = alphaBlend_;
        s.source = source_;
        s.destination = destination_;
        soft::chooseKernels(s);
        return s;
    }

    // The frame's entries shared out in contiguous runs of about equal work, each run binned by
    // a binner of its own, the runs at once.
    void binFrame() {
        const std::vector<soft::FrameEntry>& entries = frame_.entries;
        const size_t runs = std::clamp<size_t>(entries.size(), 1, size_t(pool_.threads()) * kRunsPerThread);
        if (binners_.size() < runs) binners_.resize(runs);
        const auto work = [](const soft::FrameEntry& e) { return uint64_t{1} + e.vertexCount + e.triangleCount; };
        uint64_t total = 0;
        for (const soft::FrameEntry& entry : entries) total += work(entry);
        runStarts_.assign(1, 0);
        uint64_t done = 0;
        // Run k ends where the work done first reaches k / runs of the whole.
        for (size_t i = 0; i < entries.size() && runStarts_.size() < runs; ++i) {
            done += work(entries[i]);
            if (done * runs >= total * runStarts_.size()) runStarts_.push_back(i + 1);
        }
        runStarts_.push_back(entries.size());
        runs_ = static_cast<int>(runStarts_.size() - 1);
        pool_.run(runs_, [this](int run) {
            Binner& binner = binners_[size_t(run)];
            binner.start(bands_, bandRows_, viewport());
            for (size_t i = runStarts_[size_t(run)]; i < runStarts_[size_t(run) + 1]; ++i)
                binner.bin(frame_.entries[i], frame_);
        });
    }

    // The costliest bands first, so that the pool's threads end their last bands together.
    void orderBands() {
        bandWork_.assign(size_t(bands_), 0);
        for (int run = 0; run < runs_; ++run)
            for (int band = 0; band < bands_; ++band) bandWork_[size_t(band)] += binners_[size_t(run)].bandWork(band);
        bandOrder_.resize(size_t(bands_));
        for (int band = 0; band < bands_; ++band) bandOrder_[size_t(band)] = band;
        std::stable_sort(bandOrder_.begin(), bandOrder_.end(),
                         [this](int a, int b) { return bandWork_[size_t(a)] > bandWork_[size_t(b)]; });
    }

    // Rows top <= y < bottom of the surface drawn into, clipped to it.
    BandRect surfaceRows(int top, int bottom) {
        BandRect r;
        if (target_.pixels != nullptr) {
            r.pixels = target_.pixels;
            r.pitch = target_.pitchBytes / 4;
            r.width = std::min(target_.width, size_.backBufferWidth);
            r.bottom = std::min(bottom, target_.height);
        } else {
            r.pixels = own_.data();
            r.pitch = size_.backBufferWidth;
            r.width = size_.backBufferWidth;
            r.bottom = std::min(bottom, size_.backBufferHeight);
        }
        r.top = top;
        return r;
    }

    void drawBand(int band) {
        const BandRect rect = surfaceRows(band * bandRows_, (band + 1) * bandRows_);
        soft::Cell cells[soft::kMaxStripCells];
        for (int run = 0; run < runs_; ++run)
            for (const uint32_t entry : binners_[size_t(run)].entries(band)) {
                if (entry & Binner::kClearEntry) {
                    const uint32_t colour = clears_[entry & ~Binner::kClearEntry];
                    for (int y = rect.top; y < rect.bottom; ++y)
                        std::fill_n(rect.pixels + y * rect.pitch, rect.width, colour);
                    continue;
                }
                const soft::StripCells strip = binners_[size_t(run)].strip(entry, cells);
                soft::rasteriseStrip(draws_[strip.shade], cells, strip.count, rect);
            }
    }

    DeviceSize size_;
    std::shared_ptr<DeviceLink> link_;
    using Clock = std::chrono::steady_clock;
    soft::ThreadChoice choice_;
    Clock::time_point sceneStart_{};
    Clock::duration period_{};  // from the scene before to this one; zero for the first
    soft::BandPool pool_;
    PixelTarget target_;
    std::vector<uint32_t> own_;

    bool zEnable_ = true;
    Compare zFunc_ = Compare::LessEqual;
    Cull cull_ = Cull::CounterClockwise;
    bool alphaBlend_ = false;
    Blend source_ = Blend::One, destination_ = Blend::Zero;

    // The frame recorded so far and what binFrame made of it: read and written by the pool's
    // threads only inside flush, while the calling thread works there too, so it needs no lock.
    // A binner is one thread's while binning; bands only read the binners.
    bool pending_ = false;
    uint64_t batch_ = 0;
    int bandRows_ = kMinBandRows;
    int bands_ = 0;
    soft::FrameRecord frame_;
    std::vector<ShadeState> draws_;
    std::vector<uint32_t> clears_;
    std::vector<Binner> binners_;
    std::vector<size_t> runStarts_;  // run r bins frame_.entries[runStarts_[r] ... runStarts_[r + 1])
    int runs_ = 0;
    std::vector<uint64_t> bandWork_;
    std::vector<int> bandOrder_;  // the bands in the order the pool takes them
};

SoftTexture::~SoftTexture() {
    if (link_->device != nullptr && link_->device->samplesPending(*this)) link_->device->flush();
}

Status SoftTexture::upload(const uint32_t* texels) {
    if (texels == nullptr) return kFail;
    if (link_->device != nullptr && link_->device->samplesPending(*this)) link_->device->flush();
    std::memcpy(texels_.data(), texels, texels_.size() * sizeof(uint32_t));
    for (std::vector<uint32_t>& frame : framed_) frame = {};
    return kOk;
}

const uint32_t* SoftTexture::framed(TextureAddress u, TextureAddress v) {
    std::vector<uint32_t>& frame = framed_[int(u == TextureAddress::Clamp) * 2 + int(v == TextureAddress::Clamp)];
    if (!frame.empty()) return frame.data();
    const int w = static_cast<int>(width_), h = static_cast<int>(height_);
    const auto continued = [](int i, int n, TextureAddress address) {
        if (address == TextureAddress::Clamp) return std::clamp(i, 0, n - 1);
        return (i % n + n) % n;
    };
    try {
        frame.resize(size_t(w + 2) * size_t(h + 2));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int y = -1; y <= h; ++y) {
        const uint32_t* row = &texels_[size_t(continued(y, h, v)) * size_t(w)];
        uint32_t* out = &frame[size_t(y + 1) * size_t(w + 2)];
        out[0] = row[continued(-1, w, u)];
        std::memcpy(out + 1, row, size_t(w) * sizeof(uint32_t));
        out[w + 1] = row[continued(w, w, u)];
    }
    return frame.data();
}

}  // namespace

std::unique_ptr<SoftRenderDevice> SoftRenderDevice::create(const DeviceSize& size) {
    try {
        auto device = std::make_unique<SoftDevice>(size);
        if (!device->allocate(size.backBufferWidth, size.backBufferHeight)) return nullptr;
        return device;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace platform::render
