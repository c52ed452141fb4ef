// A frame's draws made ready for the row bands: each draw's vertices lit, taken to clip space
// and projected, its triangles clipped, culled and gathered into strips of cells, every strip
// listed in the bins of the bands it reaches.
//
// The device records a frame as a FrameRecord and shares its entries out, in order and in
// contiguous runs, among several Binners that run at once, one thread each. A band then draws
// binner 0's bin, binner 1's and so on, which keeps the order of the draws in every band. A
// strip never spans two draws, so where the runs are cut changes no pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/maths/Matrix.h"
#include "platform/render/FixedFunctionLighting.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Vertex.h"
#include "platform/render/soft/Clip.h"
#include "platform/render/soft/Raster.h"

namespace platform::render::soft {

// A draw as the device was set when it was made, or a clear of every band.
struct FrameEntry {
    // The draw's vertices and indices within the frame's copies; every index < vertexCount.
    uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, triangleCount = 0;
    uint32_t shade = 0;  // its ShadeState within the frame
    LightingState lighting;
    maths::Matrix transform;  // view then projection
    TexelScale texelScale;
    Cull cull = Cull::None;
    // A clear instead of a draw: the frame's index of its colour; -1 for a draw.
    int32_t clear = -1;
};

// Written by the recording thread only while no binner runs; read by all binners at once.
struct FrameRecord {
    std::vector<FrameEntry> entries;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    void clear() {
        entries.clear();
        vertices.clear();
        indices.clear();
    }
};

// One binner's strip, ready to rasterise: its draw's ShadeState and its cells.
struct StripCells {
    uint32_t shade = 0;
    int count = 0;
};

class Binner {
public:
    // A bin entry that is a clear (its colour index below this bit), not a strip.
    static constexpr uint32_t kClearEntry = 0x80000000u;

    // Empty, for a frame of `bands` bands of `bandRows` rows each on a screen of `viewport`.
    void start(int bands, int bandRows, const Viewport& viewport);
    void bin(const FrameEntry& entry, const FrameRecord& frame);

    // What band `band` draws of this binner's share, in order: strip ids and clears.
    const std::vector<uint32_t>& entries(int band) const { return bins_[static_cast<size_t>(band)]; }
    // The strip `id` names; its cells (up to kMaxStripCells) into `cells`.
    StripCells strip(uint32_t id, Cell* cells) const;
    // About what band `band` costs to draw of this share: the cells it rasterises, a clear
    // counting as a strip of cells.
    uint64_t bandWork(int band) const;

private:
    // One triangle, or two sharing an edge: indices into screen_.
    struct CellCorners {
        uint32_t vertex[2][3];
        int triangles = 1;
    };
    // Cells of one draw drawn together, cells_[firstCell ...] (see rasteriseStrip); rows
    // top <= y < bottom of the screen.
    struct Strip {
        uint32_t shade, firstCell, cells;
        int top, bottom;
    };
    using Corners = std::array<uint32_t, 3>;

    void binClear(uint32_t colour);
    void projectVertices(const FrameEntry& entry, const FrameRecord& frame);
    bool culled(const Corners& t) const;
    void addTriangle(const Corners& triangle, uint32_t shade);
    bool addPair(const Corners& first, const Corners& second, uint32_t shade, bool continues);
    bool addCell(const CellCorners& cell, uint32_t shade, bool continues);
    void addClipped(const ClipVertex* const corner[3], uint32_t shade);

    int bandRows_ = 1;
    Viewport viewport_;
    Cull cull_ = Cull::None;  // that of the draw being binned
    std::vector<ScreenVertex> screen_;
    std::vector<Strip> strips_;
    std::vector<CellCorners> cells_;
    std::vector<std::vector<uint32_t>> bins_;  // per band: strip ids and clears, in order

    // The draw's vertices on their way to the screen; kept between draws for their memory.
    std::vector<LitVertex> lit_;
    std::vector<ClipVertex> clipped_;
    std::vector<uint8_t> inside_;  // whether clipped_[i] is inside the volume
};

}  // namespace platform::render::soft
