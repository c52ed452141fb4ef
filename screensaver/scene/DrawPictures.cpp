#include "screensaver/scene/DrawPictures.h"

#include "screensaver/water/TileMesh.h"

namespace screensaver {

namespace render = platform::render;

render::Status drawPictures(render::RenderDevice& device, WaterSurface& surface, const PictureTiles& tiles, SlotAlpha alpha) {
    if (tiles.empty()) return render::kOk;
    device.setAddress(0, render::TextureAddress::Clamp, render::TextureAddress::Clamp);
    device.setAlphaBlend(true);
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
            if (mesh.triangleCount == 0) continue;
            const render::Status drawn = device.drawIndexedTriangleList(surface.drawVertices.data(), mesh.vertexCount,
                                                                        surface.indices.data(), mesh.triangleCount);
            if (render::failed(drawn)) status = drawn;
        }
    device.setTexture(0, nullptr);
    device.setTextureCoverage(nullptr);
    return status;
}

}  // namespace screensaver
