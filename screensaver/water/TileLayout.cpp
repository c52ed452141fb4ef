#include "screensaver/water/TileLayout.h"

namespace screensaver {

namespace {

// Tiles along one axis, and the margins that centre the padded span in them.
void layoutAxis(uint32_t padded, uint32_t& tiles, int32_t& marginBefore, int32_t& marginAfter) {
    tiles = (padded + 3) / kTileStep + 1;
    const int64_t extra = static_cast<int64_t>(tiles) * kTileStep - 3 - padded;
    marginBefore = static_cast<int32_t>(3 + extra / 2);
    marginAfter = marginBefore + static_cast<int32_t>(extra % 2);
}

}  // namespace

namespace {

// The drawn texels of tile `index` of `tiles` along one axis.
void boundsOnAxis(uint32_t index, uint32_t tiles, int32_t marginBefore, uint32_t padded, float& first, float& last) {
    // Neighbours overlap by a sliver, so no pixel falls between them when the texture
    // coordinates either side round apart. The seam lies off the texel centres and edges,
    // where calm pixel centres fall at the usual scales (1:1, halved, magnified by 2^n).
    constexpr float kSliver = 1.0f / 256, kSeam = 0.3f;
    constexpr float kSeamBefore = 1.0f + kSeam - kSliver, kSeamAfter = 254.0f + kSeam + kSliver;
    first = index == 0 ? static_cast<float>(marginBefore) : kSeamBefore;
    last = index + 1 == tiles
               ? static_cast<float>(static_cast<int64_t>(marginBefore) + padded - int64_t{kTileStep} * index)
               : kSeamAfter;
}

}  // namespace

TileBounds tileBounds(const TileLayout& layout, uint32_t i, uint32_t j) {
    TileBounds bounds;
    boundsOnAxis(j, layout.tileColumns, layout.marginLeft, layout.paddedWidth, bounds.left, bounds.right);
    boundsOnAxis(i, layout.tileRows, layout.marginTop, layout.paddedHeight, bounds.top, bounds.bottom);
    return bounds;
}

TileLayout layoutTiles(uint32_t width, uint32_t height, float aspect) {
    TileLayout layout;
    const uint32_t d = static_cast<uint32_t>(static_cast<float>(width) / aspect);
    if (d < height) {
        layout.paddedWidth = static_cast<uint32_t>(aspect * static_cast<float>(height));
        layout.paddedHeight = height;
    } else {
        layout.paddedWidth = width;
        layout.paddedHeight = d;
    }
    // Rounding can leave the padded side one short of the picture's.
    if (layout.paddedWidth < width) layout.paddedWidth = width;
    if (layout.paddedHeight < height) layout.paddedHeight = height;
    layout.left = (layout.paddedWidth - width) / 2;
    layout.top = (layout.paddedHeight - height) / 2;
    layoutAxis(layout.paddedWidth, layout.tileColumns, layout.marginLeft, layout.marginRight);
    layoutAxis(layout.paddedHeight, layout.tileRows, layout.marginTop, layout.marginBottom);
    return layout;
}

}  // namespace screensaver
