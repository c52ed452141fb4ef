// The CPU device: state as the GL device keeps it, draws transformed, clipped and culled on
// the calling thread and binned by band, bands rasterised by the pool when the frame is due.
#include "platform/render/soft/SoftRenderDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/render/FixedFunctionLighting.h"
#include "platform/render/soft/BandPool.h"
#include "platform/render/soft/Clip.h"
#include "platform/render/soft/Raster.h"

namespace platform::render {

namespace {

using soft::BandRect;
using soft::ScreenVertex;
using soft::ShadeState;

constexpr uint32_t kMaxTextureSide = 4096;
constexpr int kMaxSide = 16384;
constexpr uint32_t kClearEntry = 0x80000000u;  // a band entry that is a clear, not a triangle
constexpr int kBandsPerThread = 4, kMinBandRows = 16;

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

// One triangle, or two sharing an edge (a grid's cell): their screen vertices.
struct CellCorners {
    uint32_t vertex[2][3];
    int triangles = 1;
};

// Cells of one draw drawn together, cells_[firstCell ...] (see rasteriseStrip); rows
// top <= y < bottom of the screen.
struct Strip {
    uint32_t draw, firstCell, cells;
    int top, bottom;
};

// Whether two triangles share an edge: two of their corners.
bool shareEdge(const uint16_t* a, const uint16_t* b) {
    int shared = 0;
    for (int i = 0; i < 3; ++i) shared += a[i] == b[0] || a[i] == b[1] || a[i] == b[2];
    return shared == 2;
}

class SoftDevice final : public SoftRenderDevice {
public:
    explicit SoftDevice(const DeviceSize& size)
        : link_(std::make_shared<DeviceLink>()), pool_(soft::BandPool::defaultThreads()) {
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
        const int threads = pool_.threads();
        bandRows_ = std::max(kMinBandRows, (height + threads * kBandsPerThread - 1) / (threads * kBandsPerThread));
        bins_.assign(static_cast<size_t>((height + bandRows_ - 1) / bandRows_), {});
        return true;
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
            bins_.clear();
        }
        return external || target.pixels == nullptr ? kOk : kFail;
    }

    Status endScene() override {
        if (!leaveScene()) return kFail;
        flush();
        return kOk;
    }

    Status clear(uint32_t argb, float) override {
        const auto index = static_cast<uint32_t>(clears_.size());
        clears_.push_back(argb);
        for (std::vector<uint32_t>& bin : bins_) bin.push_back(kClearEntry | index);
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
        if (lit_.size() < vertexCount) lit_.resize(vertexCount);
        lightVertices(lighting_, vertices, vertexCount, lit_.data());
        const auto draw = static_cast<uint32_t>(draws_.size());
        draws_.push_back(shadeState());
        if (stage_.texture != nullptr) texture()->usedInBatch = batch_;

        const maths::Matrix transform = maths::multiply(view_, projection_);
        const ShadeState& state = draws_.back();
        const soft::TexelScale scale = soft::texelScaleOf(state.texWidth, state.texHeight);
        const auto base = static_cast<uint32_t>(screen_.size());
        clipped_.resize(vertexCount);
        inside_.resize(vertexCount);
        screen_.resize(base + vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            clipped_[i] = soft::clipVertexOf(lit_[i], transform, scale);
            inside_[i] = soft::inside(clipped_[i]);
            screen_[base + i] = soft::project(clipped_[i], viewport());
        }
        const auto unclipped = [&](const uint16_t* index) {
            return inside_[index[0]] && inside_[index[1]] && inside_[index[2]];
        };
        const auto corners = [&](const uint16_t* index) {
            return std::array<uint32_t, 3>{base + index[0], base + index[1], base + index[2]};
        };
        const uint16_t* lastPair = nullptr;  // the last cell of the open strip, if any
        for (uint32_t t = 0; t < triangleCount; ++t) {
            const uint16_t* index = indices + 3 * t;
            if (!unclipped(index)) {
                const soft::ClipVertex* corner[3] = {&clipped_[index[0]], &clipped_[index[1]], &clipped_[index[2]]};
                addClipped(corner, draw);
                lastPair = nullptr;
                continue;
            }
            // A grid's cell comes as two triangles in a row, and a grid row's cells one after the
            // other, each sharing an edge with the one before.
            const uint16_t* next = index + 3;
            if (t + 1 < triangleCount && shareEdge(index, next) && unclipped(next)) {
                const bool continues = lastPair != nullptr &&
                                       (shareEdge(lastPair, index) || shareEdge(lastPair, next) ||
                                        shareEdge(lastPair + 3, index) || shareEdge(lastPair + 3, next));
                lastPair = addPair(corners(index), corners(next), draw, continues) ? index : nullptr;
                ++t;
                continue;
            }
            addTriangle(corners(index), draw);
            lastPair = nullptr;
        }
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
        pool_.run(static_cast<int>(bins_.size()), [this](int band) { drawBand(band); });
        for (std::vector<uint32_t>& bin : bins_) bin.clear();
        draws_.clear();
        screen_.clear();
        strips_.clear();
        cells_.clear();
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

    // Culls by the visual winding (y runs down: clockwise on screen has a positive area).
    bool culled(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) const {
        if (cull_ == Cull::None) return false;
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        return cull_ == Cull::Clockwise ? area > 0 : area < 0;
    }

    bool culled(const std::array<uint32_t, 3>& t) const { return culled(screen_[t[0]], screen_[t[1]], screen_[t[2]]); }

    void addTriangle(const std::array<uint32_t, 3>& triangle, uint32_t draw) {
        if (culled(triangle)) return;
        CellCorners cell;
        std::copy(triangle.begin(), triangle.end(), cell.vertex[0]);
        addCell(cell, draw, false);
    }

    // True when drawn as a cell (which a next cell may then continue).
    bool addPair(const std::array<uint32_t, 3>& first, const std::array<uint32_t, 3>& second, uint32_t draw,
                 bool continues) {
        if (culled(first) || culled(second)) {
            addTriangle(first, draw);
            addTriangle(second, draw);
            return false;
        }
        CellCorners cell;
        cell.triangles = 2;
        std::copy(first.begin(), first.end(), cell.vertex[0]);
        std::copy(second.begin(), second.end(), cell.vertex[1]);
        return addCell(cell, draw, continues);
    }

    // Binned as a strip of its own, or at the end of the last strip when it continues it; false
    // when off screen.
    bool addCell(const CellCorners& cell, uint32_t draw, bool continues) {
        soft::RowRange rows{INT32_MAX, INT32_MIN};
        for (int t = 0; t < cell.triangles; ++t) {
            const uint32_t* v = cell.vertex[t];
            const soft::RowRange more = soft::rowsOf(screen_[v[0]], screen_[v[1]], screen_[v[2]]);
            rows = {std::min(rows.top, more.top), std::max(rows.bottom, more.bottom)};
        }
        const int top = std::max(rows.top, 0), bottom = std::min(rows.bottom, size_.backBufferHeight);
        if (top >= bottom) return false;
        cells_.push_back(cell);
        if (continues && !strips_.empty() && strips_.back().draw == draw &&
            strips_.back().cells < uint32_t(soft::kMaxStripCells)) {
            Strip& strip = strips_.back();
            ++strip.cells;
            // Only bands the strip did not reach yet take it; it is the last entry of the others.
            const auto id = static_cast<uint32_t>(strips_.size() - 1);
            for (int band = top / bandRows_; band <= (bottom - 1) / bandRows_; ++band)
                if (band < strip.top / bandRows_ || band > (strip.bottom - 1) / bandRows_)
                    bins_[size_t(band)].push_back(id);
            strip.top = std::min(strip.top, top);
            strip.bottom = std::max(strip.bottom, bottom);
            return true;
        }
        const auto id = static_cast<uint32_t>(strips_.size());
        strips_.push_back({draw, static_cast<uint32_t>(cells_.size() - 1), 1, top, bottom});
        for (int band = top / bandRows_; band <= (bottom - 1) / bandRows_; ++band) bins_[size_t(band)].push_back(id);
        return true;
    }

    void addClipped(const soft::ClipVertex* const corner[3], uint32_t draw) {
        soft::ClipPolygon polygon;
        soft::clipTriangle(corner, polygon);
        if (polygon.count < 3) return;
        const auto first = static_cast<uint32_t>(screen_.size());
        for (int i = 0; i < polygon.count; ++i) screen_.push_back(soft::project(polygon.vertex[i], viewport()));
        for (int i = 2; i < polygon.count; ++i)
            addTriangle({first, first + uint32_t(i) - 1, first + uint32_t(i)}, draw);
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
        for (const uint32_t entry : bins_[size_t(band)]) {
            if (entry & kClearEntry) {
                const uint32_t colour = clears_[entry & ~kClearEntry];
                for (int y = rect.top; y < rect.bottom; ++y)
                    std::fill_n(rect.pixels + y * rect.pitch, rect.width, colour);
                continue;
            }
            const Strip& strip = strips_[entry];
            soft::Cell cells[soft::kMaxStripCells];
            for (uint32_t c = 0; c < strip.cells; ++c) {
                const CellCorners& corners = cells_[strip.firstCell + c];
                cells[c].triangles = corners.triangles;
                for (int t = 0; t < corners.triangles; ++t)
                    for (int i = 0; i < 3; ++i) cells[c].triangle[t][i] = &screen_[corners.vertex[t][i]];
            }
            soft::rasteriseStrip(draws_[strip.draw], cells, static_cast<int>(strip.cells), rect);
        }
    }

    DeviceSize size_;
    std::shared_ptr<DeviceLink> link_;
    soft::BandPool pool_;
    PixelTarget target_;
    std::vector<uint32_t> own_;

    bool zEnable_ = true;
    Compare zFunc_ = Compare::LessEqual;
    Cull cull_ = Cull::CounterClockwise;
    bool alphaBlend_ = false;
    Blend source_ = Blend::One, destination_ = Blend::Zero;

    // The frame recorded so far: read by the pool's threads only inside flush, while the
    // calling thread waits there, so it needs no lock.
    bool pending_ = false;
    uint64_t batch_ = 0;
    int bandRows_ = kMinBandRows;
    std::vector<ShadeState> draws_;
    std::vector<ScreenVertex> screen_;
    std::vector<Strip> strips_;
    std::vector<CellCorners> cells_;
    std::vector<uint32_t> clears_;
    std::vector<std::vector<uint32_t>> bins_;  // per band: strip ids and clears, in order

    std::vector<LitVertex> lit_;
    std::vector<soft::ClipVertex> clipped_;
    std::vector<uint8_t> inside_;  // whether clipped_[i] is inside the volume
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
