// The part of the water grid that one picture tile covers, as a mesh ready to draw.
//
// buildTileMesh fills the surface's drawVertices and indices for tile (row i, column j) of
// a picture laid out as given: the sub-grid where the tile's texels 1.5 ... 254.5 lie (tile
// 0 from its margin), each vertex at its refracted position flattened to y = 0 and shifted
// by half a pixel, with the cell's wipe colour and the tile's texture coordinate; and per
// sub-grid row the range of its interior cells' alpha into the surface's meshRowAlpha*
// (what the wipe shows of the front picture there; border cells keep their first colour and
// are seen only when waves pull the rim in), and the range over all of the row's vertices
// into meshRowVertexAlpha*. The triangles of rows k ... k + n are those of
// the first n rows, taken from vertex k * columns on. Allocates
// nothing; an empty span (or one too large for 16-bit indices) draws nothing.
#pragma once

#include <cstdint>

#include "screensaver/water/TileLayout.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {

struct TileMesh {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t rows = 0, columns = 0;  // of the sub-grid; vertex (k, a) is k * columns + a
};

TileMesh buildTileMesh(WaterSurface& surface, const TileLayout& layout, uint32_t i, uint32_t j);

}  // namespace screensaver
