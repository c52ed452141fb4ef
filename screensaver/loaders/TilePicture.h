// A picture padded to the screen's shape and cut into 256 x 256 A8R8G8B8 tiles, ready for
// upload: the CPU half of building a slot's textures.
//
// Tile (i, j) holds texels[(i * tileColumns + j) * 65536 ...], row by row. Texels over the
// padded picture are opaque; the margins repeat the nearest edge texel with alpha 0, and
// the outermost texel ring of inner tiles keeps its colour with alpha 0, so bilinear
// sampling never bleeds across tile edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screensaver/loaders/Picture.h"
#include "screensaver/water/TileLayout.h"

namespace screensaver {

inline constexpr size_t kTexelsPerTile = kTileSize * kTileSize;

struct TiledPicture {
    TileLayout layout;
    std::vector<uint32_t> texels;

    const uint32_t* tile(uint32_t index) const { return texels.data() + static_cast<size_t>(index) * kTexelsPerTile; }
};

// Empty (no tiles) for an empty picture or one whose padded area exceeds kMaxPicturePixels.
// storage: a spent texel buffer to reuse, so a big picture costs no fresh pages.
TiledPicture tilePicture(const Picture& picture, float aspect, std::vector<uint32_t> storage = {});

}  // namespace screensaver
