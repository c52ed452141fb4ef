// How a picture is padded to the screen's shape and cut into 256-texel tiles that overlap
// by 3 texels (each tile advances 253 texels).
//
// Texel t of tile column j shows padded column t + 253 j - marginLeft (rows likewise with
// marginTop). The picture lies centred in the padded area, at (left, top).
#pragma once

#include <cstdint>

namespace screensaver {

inline constexpr uint32_t kTileSize = 256;
inline constexpr uint32_t kTileStep = 253;

struct TileLayout {
    uint32_t paddedWidth = 0, paddedHeight = 0;
    uint32_t left = 0, top = 0;  // the picture's offset inside the padded area
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    uint32_t tileColumns = 0, tileRows = 0;

    uint32_t tileCount() const { return tileColumns * tileRows; }
};

// The part of tile (i, j) that draws, in texels of the tile: from the padded picture's edge
// on the outside, from inside the overlap towards a neighbour (texel 254.3 of one tile is
// 1.3 of the next, give or take a 1/256-texel sliver against rounding), so neighbours meet
// without gaps and overlap nowhere a calm pixel centre lies.
struct TileBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
};

TileBounds tileBounds(const TileLayout& layout, uint32_t i, uint32_t j);

// width, height: the picture's pixels (both > 0); aspect: screen width / height.
TileLayout layoutTiles(uint32_t width, uint32_t height, float aspect);

}  // namespace screensaver
