/*
 * Turns a decoded RGB picture into a run of square texel tiles, centred on black in an area of the
 * wanted shape. layoutTiles() decides the padded size, the margins and the tile grid;
 * tilePicture() sizes one buffer for all tiles and has fillTile() write each in turn. Within a
 * tile the opaque texels come first, then the side margins of those rows, and last the rows above
 * and below, which are copied from finished rows.
 */
#include "screensaver/loaders/TilePicture.h"

#include <algorithm>

namespace screensaver {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColorOnly = 0x00FFFFFFu;

// The padded picture's pixel: the picture centred on black.
uint32_t paddedPixel(const Picture& p, const TileLayout& l, int64_t column, int64_t row) {
    // Left of, above or beyond the picture lies the padding, which is opaque black and not
    // transparent.
    const int64_t x = column - l.left, y = row - l.top;
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return kOpaque;
    const uint8_t* rgb = &p.rgb[(static_cast<size_t>(y) * p.width + static_cast<size_t>(x)) * 3];
    return kOpaque | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

// Texels x0 to x1 and y0 to y1 are the part of the tile over the padded picture. Only tiles on the
// outer edge of the grid have margins, so for inner tiles the part is the whole tile.
void fillTile(const Picture& p, const TileLayout& l, uint32_t i, uint32_t j, uint32_t* t) {
    const uint32_t x0 = j == 0 ? static_cast<uint32_t>(l.marginLeft) : 0;
    const uint32_t x1 = j + 1 == l.tileColumns ? kTileSize - static_cast<uint32_t>(l.marginRight) : kTileSize;
    const uint32_t y0 = i == 0 ? static_cast<uint32_t>(l.marginTop) : 0;
    const uint32_t y1 = i + 1 == l.tileRows ? kTileSize - static_cast<uint32_t>(l.marginBottom) : kTileSize;
    // Padded column under the tile's texel 0, negative in the first tile column: with a left
    // margin of 10 it is -10, so texel 10 shows padded column 0.
    const int64_t columnBase = static_cast<int64_t>(kTileStep) * j - l.marginLeft;
    const int64_t rowBase = static_cast<int64_t>(kTileStep) * i - l.marginTop;

    for (uint32_t y = y0; y < y1; ++y) {
        uint32_t* row = t + static_cast<size_t>(y) * kTileSize;
        const int64_t source = rowBase + y - l.top;
        const int64_t firstColumn = columnBase + x0 - l.left;
        // When the row's whole span lies inside the picture it is copied straight through;
        // otherwise each pixel is tested by paddedPixel(), as the span may be part picture and
        // part padding.
        if (source >= 0 && source < p.height && firstColumn >= 0 && firstColumn + (x1 - x0) <= p.width) {
            const uint8_t* rgb = &p.rgb[(static_cast<size_t>(source) * p.width + static_cast<size_t>(firstColumn)) * 3];
            for (uint32_t x = x0; x < x1; ++x, rgb += 3)
                row[x] = kOpaque | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
        } else {
            for (uint32_t x = x0; x < x1; ++x) row[x] = paddedPixel(p, l, columnBase + x, rowBase + y);
        }
        // With a margin, the edge texel stays opaque and its colour is repeated outwards with
        // alpha 0. Without one, the tile's own outermost texel loses its alpha but keeps its
        // colour.
        if (x0 > 0)
            std::fill(row, row + x0, row[x0] & kColorOnly);
        else
            row[0] &= kColorOnly;
        if (x1 < kTileSize)
            std::fill(row + x1, row + kTileSize, row[x1 - 1] & kColorOnly);
        else
            row[kTileSize - 1] &= kColorOnly;
    }
    // Copies whole rows, side margins included, so it must run after the loop above has finished
    // them. With `to` equal to `from` it only clears the row's alpha.
    const auto transparentCopy = [&](uint32_t to, uint32_t from) {
        for (uint32_t x = 0; x < kTileSize; ++x) t[to * kTileSize + x] = t[from * kTileSize + x] & kColorOnly;
    };
    if (y0 > 0)
        for (uint32_t y = 0; y < y0; ++y) transparentCopy(y, y0);
    else
        transparentCopy(0, 0);
    if (y1 < kTileSize)
        for (uint32_t y = y1; y < kTileSize; ++y) transparentCopy(y, y1 - 1);
    else
        transparentCopy(kTileSize - 1, kTileSize - 1);
}

}  // namespace

TiledPicture tilePicture(const Picture& picture, float aspect, std::vector<uint32_t> storage) {
    TiledPicture tiled;
    tiled.texels = std::move(storage);
    if (picture.empty()) return tiled;
    tiled.layout = layoutTiles(picture.width, picture.height, aspect);
    // A long strip padded to the screen's shape could need far more texels than it has pixels.
    if (static_cast<uint64_t>(tiled.layout.paddedWidth) * tiled.layout.paddedHeight > kMaxPicturePixels) return {};
    // Every texel is written below, so a reused buffer needs no clearing.
    tiled.texels.resize(static_cast<size_t>(tiled.layout.tileCount()) * kTexelsPerTile);
    // Tiles lie row by row in the buffer: with 3 tile columns, tile (1, 2) is number 5 and starts
    // 5 * kTexelsPerTile texels in.
    for (uint32_t i = 0; i < tiled.layout.tileRows; ++i)
        for (uint32_t j = 0; j < tiled.layout.tileColumns; ++j)
            fillTile(picture, tiled.layout, i, j,
                     tiled.texels.data() + (static_cast<size_t>(i) * tiled.layout.tileColumns + j) * kTexelsPerTile);
    return tiled;
}

}  // namespace screensaver
