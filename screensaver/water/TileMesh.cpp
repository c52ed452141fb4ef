#include "screensaver/water/TileMesh.h"

#include <algorithm>
#include <cmath>

namespace screensaver {

namespace {

// The grid lines one tile spans along one axis and their texture coordinates.
struct AxisSpan {
    int32_t first = 0;
    int32_t count = 0;
    int32_t lead = 0;  // lines before the one at `start`
    float start = 0;   // texture coordinate of line `first + lead`
    float delta = 0;   // per grid line

    // Counted from the line at `start`, so its coordinates keep their bits when a line leads.
    float coordinate(uint32_t line) const {
        return start + static_cast<float>(static_cast<int32_t>(line) - lead) * delta;
    }
};

// The tile draws from its texel `drawnFrom` (TileBounds) on, which for every tile but the
// first lies a little before texel 1.5, where its lines start: when a grid line falls in
// between, the line before is the tile's too, or the strip up to it is drawn by neither
// neighbour and shows as a crack along the seam.
AxisSpan spanAxis(float offset, float texelsPerUnit, int32_t margin, uint32_t tile, int32_t lines, float drawnFrom) {
    const float half = 3.0f * 0.5f / 256.0f;
    const float end =
        offset + (256.0f - 1.5f - static_cast<float>(margin) + 253.0f * static_cast<float>(tile)) / texelsPerUnit;
    const float start = tile == 0 ? offset : end - 253.0f / texelsPerUnit;
    AxisSpan span;
    span.first = static_cast<int32_t>(start);
    const int32_t last = std::min(lines, static_cast<int32_t>(end) + 2);
    span.count = std::max(0, last - span.first);
    const float fraction = start - std::floor(start);
    span.start = tile == 0 ? (static_cast<float>(margin) - fraction * texelsPerUnit) / 256.0f
                           : half - fraction * texelsPerUnit / 256.0f;
    span.delta = texelsPerUnit / 256.0f;
    if (span.start * 256.0f > drawnFrom && span.first > 0) {
        span.lead = 1;
        --span.first;
        ++span.count;
    }
    return span;
}

}  // namespace

TileMesh buildTileMesh(WaterSurface& surface, const TileLayout& layout, uint32_t i, uint32_t j) {
    const float fx = static_cast<float>(layout.paddedWidth) / surface.worldWidth;
    const float fy = static_cast<float>(layout.paddedHeight) / surface.worldHeight;
    const float shift = -0.5f * surface.worldWidth / static_cast<float>(surface.screenWidth);
    const TileBounds drawn = tileBounds(layout, i, j);
    const AxisSpan rows = spanAxis(surface.rowOffset, fy, layout.marginTop, i, surface.rows, drawn.top);
    const AxisSpan columns = spanAxis(surface.columnOffset, fx, layout.marginLeft, j, surface.columns, drawn.left);
    const uint32_t nR = static_cast<uint32_t>(rows.count), nC = static_cast<uint32_t>(columns.count);
    if (nR < 2 || nC < 2 || nR * nC > 65536u || rows.first < 0 || columns.first < 0) return {};

    platform::render::Vertex* out = surface.drawVertices.data();
    for (uint32_t k = 0; k < nR; ++k) {
        const int32_t row = rows.first + static_cast<int32_t>(k);
        const float v = rows.coordinate(k);
        for (uint32_t a = 0; a < nC; ++a) {
            const int32_t cell = surface.cellIndex(row, columns.first + static_cast<int32_t>(a));
            const platform::render::Vertex& work = surface.workVertices[cell];
            *out++ = {shift + work.x,
                      0,
                      shift + work.z,
                      work.nx,
                      work.ny,
                      work.nz,
                      surface.colorCells[cell].color,
                      columns.coordinate(a),
                      v};
        }
    }
    return {nR * nC, 2 * (nR - 1) * (nC - 1), nR, nC, rows.first, columns.first};
}

}  // namespace screensaver
