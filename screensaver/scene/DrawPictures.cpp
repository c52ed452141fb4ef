#include "screensaver/scene/DrawPictures.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "screensaver/water/TileMesh.h"

namespace screensaver {

namespace render = platform::render;

namespace {

// Rows of a tile's mesh judged together: a wipe's edge crossing a tile leaves the bands it
// does not touch drawn by one slot only.
constexpr uint32_t kBandRows = 4;

// What the wipe shows of the front picture at a vertex of wipe alpha a, 0 ... 255.
uint32_t frontAlpha(const WaterSurface& surface, uint32_t a) { return surface.phase == 2 ? 255 - a : a; }

// The lowest and highest of rows first ... last's alpha ranges (low > high: none there).
std::pair<uint32_t, uint32_t> alphaRange(const std::vector<uint8_t>& rowMin, const std::vector<uint8_t>& rowMax,
                                         uint32_t first, uint32_t last) {
    uint32_t low = 255, high = 0;
    for (uint32_t k = first; k <= last; ++k) {
        low = std::min(low, uint32_t{rowMin[k]});
        high = std::max(high, uint32_t{rowMax[k]});
    }
    return {low, high};
}

// Whether the triangles between mesh rows first and last cannot show.
bool rowsHidden(const WaterSurface& surface, uint32_t first, uint32_t last, SlotAlpha alpha, bool frontDrawn) {
    const auto [low, high] = alphaRange(surface.meshRowAlphaMin, surface.meshRowAlphaMax, first, last);
    if (low > high) return false;  // no interior cell: the rim, drawn as it was
    const uint32_t frontLow = std::min(frontAlpha(surface, low), frontAlpha(surface, high));
    const uint32_t frontHigh = std::max(frontAlpha(surface, low), frontAlpha(surface, high));
    return alpha == SlotAlpha::Modulate ? frontHigh == 0 : frontDrawn && frontLow == 255;
}

// Whether the front picture is fully opaque at every vertex between mesh rows first and
// last, rim included: blending it there would leave the pixels as they are, and costs the
// software rasteriser a read of the frame buffer per pixel.
bool rowsOpaque(const WaterSurface& surface, uint32_t first, uint32_t last) {
    const auto [low, high] = alphaRange(surface.meshRowVertexAlphaMin, surface.meshRowVertexAlphaMax, first, last);
    return std::min(frontAlpha(surface, low), frontAlpha(surface, high)) == 255;
}

enum class BandDraw { Hidden, Opaque, Blended };

BandDraw bandDraw(const WaterSurface& surface, uint32_t first, uint32_t last, SlotAlpha alpha, bool frontDrawn) {
    if (rowsHidden(surface, first, last, alpha, frontDrawn)) return BandDraw::Hidden;
    // The back slot is opaque within its coverage: it is never blended.
    return alpha == SlotAlpha::Modulate && !rowsOpaque(surface, first, last) ? BandDraw::Blended : BandDraw::Opaque;
}

// Draws the tile's mesh without its hidden bands, each run of bands drawn alike in one call.
render::Status drawShownBands(render::RenderDevice& device, const WaterSurface& surface, const TileMesh& mesh,
                              SlotAlpha alpha, bool frontDrawn) {
    render::Status status = render::kOk;
    const auto bandEnd = [&](uint32_t from) { return std::min(from + kBandRows, mesh.rows - 1); };
    uint32_t k = 0;
    while (k + 1 < mesh.rows) {
        const uint32_t first = k;
        const BandDraw kind = bandDraw(surface, k, bandEnd(k), alpha, frontDrawn);
        k = bandEnd(k);
        while (k + 1 < mesh.rows && bandDraw(surface, k, bandEnd(k), alpha, frontDrawn) == kind) k = bandEnd(k);
        if (kind == BandDraw::Hidden) continue;
        device.setAlphaBlend(kind == BandDraw::Blended);
        const render::Status drawn = device.drawIndexedTriangleList(surface.drawVertices.data() + first * mesh.columns,
                                                                    (k - first + 1) * mesh.columns,
                                                                    surface.indices.data(),
                                                                    2 * (k - first) * (mesh.columns - 1));
        if (render::failed(drawn)) status = drawn;
    }
    return status;
}

}  // namespace

render::Status drawPictures(render::RenderDevice& device, WaterSurface& surface, const PictureTiles& tiles,
                            SlotAlpha alpha, bool frontDrawn) {
    if (tiles.empty()) return render::kOk;
    device.setAddress(0, render::TextureAddress::Clamp, render::TextureAddress::Clamp);
    device.setSpecular(true);
    device.setLighting(true);
    const bool modulate = alpha == SlotAlpha::Modulate;
    const render::TextureArg vertexAlpha = modulate && surface.phase == 2
                                               ? render::TextureArg::Current | render::TextureArg::Complement
                                               : render::TextureArg::Current;
    device.setAlphaOp(0, modulate ? render::TextureOp::Modulate : render::TextureOp::SelectArg1,
                      render::TextureArg::Texture, vertexAlpha);
    device.setBlend(render::Blend::SrcAlpha, render::Blend::InvSrcAlpha);
    device.setColorOp(0, render::TextureOp::Modulate, render::TextureArg::Texture, render::TextureArg::Current);
    device.setVertexFormat(render::VertexFormat::PositionNormalDiffuseTex1);

    // Neighbouring tiles' sub-grids overlap by up to two rows or columns. A translucent
    // picture (a wipe) drawn there by both tiles would be blended twice and show every seam
    // as a line, so a tile draws only over its own texels: the tiles then meet without
    // overlapping, and the outer ones reach the picture's edge at any magnification.
    render::Status status = render::kOk;
    const TileLayout& layout = tiles.layout();
    for (uint32_t i = 0; i < layout.tileRows; ++i)
        for (uint32_t j = 0; j < layout.tileColumns; ++j) {
            const TileBounds bounds = tileBounds(layout, i, j);
            const render::TexCoordRect coverage{bounds.left / kTileSize, bounds.top / kTileSize,
                                                bounds.right / kTileSize, bounds.bottom / kTileSize};
            device.setTextureCoverage(&coverage);
            device.setTexture(0, tiles.texture(i * layout.tileColumns + j));
            const TileMesh mesh = buildTileMesh(surface, layout, i, j);
            if (mesh.triangleCount == 0) continue;
            const render::Status drawn = drawShownBands(device, surface, mesh, alpha, frontDrawn);
            if (render::failed(drawn)) status = drawn;
        }
    device.setTexture(0, nullptr);
    device.setTextureCoverage(nullptr);
    return status;
}

}  // namespace screensaver
