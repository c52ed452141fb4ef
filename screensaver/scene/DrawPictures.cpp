#include "screensaver/scene/DrawPictures.h"

#include <algorithm>

#include "screensaver/water/TileMesh.h"

namespace screensaver {

namespace render = platform::render;

namespace {

// What the wipe shows of the front picture at a vertex of wipe alpha a, 0 ... 255.
uint32_t frontAlpha(const WaterSurface& surface, uint32_t a) { return surface.phase == 2 ? 255 - a : a; }

bool tileHidden(const WaterSurface& surface, const TileMesh& mesh, SlotAlpha alpha, bool frontDrawn) {
    const uint32_t low = std::min(frontAlpha(surface, mesh.minAlpha), frontAlpha(surface, mesh.maxAlpha));
    const uint32_t high = std::max(frontAlpha(surface, mesh.minAlpha), frontAlpha(surface, mesh.maxAlpha));
    return alpha == SlotAlpha::Modulate ? high == 0 : frontDrawn && low == 255;
}

}  // namespace

render::Status drawPictures(render::RenderDevice& device, WaterSurface& surface, const PictureTiles& tiles, SlotAlpha alpha,
                            bool frontDrawn) {
    if (tiles.empty()) return render::kOk;
    device.setAddress(0, render::TextureAddress::Clamp, render::TextureAddress::Clamp);
    // The back slot is opaque within its coverage: blending it would change nothing.
    device.setAlphaBlend(alpha == SlotAlpha::Modulate);
    device.setSpecular(true);
    device.setLighting(true);
    const bool modulate = alpha == SlotAlpha::Modulate;
    const render::TextureArg vertexAlpha =
        modulate && surface.phase == 2 ? render::TextureArg::Current | render::TextureArg::Complement : render::TextureArg::Current;
    device.setAlphaOp(0, modulate ? render::TextureOp::Modulate : render::TextureOp::SelectArg1, render::TextureArg::Texture,
                      vertexAlpha);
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
            const render::TexCoordRect coverage{bounds.left / kTileSize, bounds.top / kTileSize, bounds.right / kTileSize,
                                                bounds.bottom / kTileSize};
            device.setTextureCoverage(&coverage);
            device.setTexture(0, tiles.texture(i * layout.tileColumns + j));
            const TileMesh mesh = buildTileMesh(surface, layout, i, j);
            if (mesh.triangleCount == 0 || tileHidden(surface, mesh, alpha, frontDrawn)) continue;
            const render::Status drawn = device.drawIndexedTriangleList(surface.drawVertices.data(), mesh.vertexCount,
                                                                        surface.indices.data(), mesh.triangleCount);
            if (render::failed(drawn)) status = drawn;
        }
    device.setTexture(0, nullptr);
    device.setTextureCoverage(nullptr);
    return status;
}

}  // namespace screensaver
