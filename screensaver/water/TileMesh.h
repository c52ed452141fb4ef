// The part of the water grid that one picture tile covers, as a mesh ready to draw.
//
// buildTileMesh fills the surface's drawVertices for tile (row i, column j) of a picture laid
// out as given: the sub-grid where the tile's texels 1.5 ... 254.5 lie (tile 0 from its
// margin), reaching back to where the tile is drawn from (TileBounds), each vertex at its
// refracted position flattened to y = 0 and shifted by half a pixel, with the cell's wipe
// colour and the tile's texture coordinate. Its cell (k, a) has the corners k * columns + a,
// one to the right and the two below; the caller chooses the cells to draw. Allocates nothing;
// an empty span (or one too large for 16-bit indices) draws nothing.
#pragma once

#include <cstdint>

#include "screensaver/water/TileLayout.h"
#include "screensaver/water/WaterSurface.h"

namespace screensaver {

struct TileMesh {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t rows = 0, columns = 0;  // of the sub-grid; vertex (k, a) is k * columns + a
    int32_t firstRow = 0, firstColumn = 0;  // the water grid's line at vertex (0, 0)
};

TileMesh buildTileMesh(WaterSurface& surface, const TileLayout& layout, uint32_t i, uint32_t j);

}  // namespace screensaver
