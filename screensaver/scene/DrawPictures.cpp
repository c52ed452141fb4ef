#include "screensaver/scene/DrawPictures.h"

#include <algorithm>
#include <cmath>

#include "screensaver/water/SurfaceField.h"

namespace screensaver {

namespace render = platform::render;

namespace {

// Grid rows judged together: a wipe's edge crossing a tile leaves the bands it does not
// touch drawn by one slot only.
constexpr int32_t kBandRows = 4;

enum class BandDraw { Hidden, Opaque, Blended };

// Where one tile lies in the water's plane: texel T of the tile at x = T / fx + x0 and
// z = T / fy + z0, texture coordinate T / 256.
struct TilePlane {
    float fx = 0, fy = 0, x0 = 0, z0 = 0;

    float u(float x) const { return (x - x0) * fx / static_cast<float>(kTileSize); }
    float v(float z) const { return (z - z0) * fy / static_cast<float>(kTileSize); }
};

TilePlane tilePlane(const WaterSurface& surface, const TileLayout& layout, uint32_t i, uint32_t j) {
    TilePlane plane;
    plane.fx = static_cast<float>(layout.paddedWidth) / surface.worldWidth;
    plane.fy = static_cast<float>(layout.paddedHeight) / surface.worldHeight;
    const FieldOrigin origin = fieldOrigin(surface);
    plane.x0 = origin.x + surface.columnOffset + (static_cast<float>(kTileStep * j) - static_cast<float>(layout.marginLeft)) / plane.fx;
    plane.z0 = origin.z + surface.rowOffset + (static_cast<float>(kTileStep * i) - static_cast<float>(layout.marginTop)) / plane.fy;
    return plane;
}

// Where tile (i, j) may be sampled: on the picture's outer sides no farther out than the
// centre of its edge texels, so a pixel the water has seen from beyond the edge shows the
// edge, not the black margin; towards neighbours anywhere (the coverage decides there).
render::TexCoordRect pictureClamp(const TileLayout& layout, const TileBounds& bounds, uint32_t i, uint32_t j) {
    constexpr float kAnywhere = 1e6f;
    const float half = 0.5f / static_cast<float>(kTileSize), size = static_cast<float>(kTileSize);
    return {j == 0 ? bounds.left / size + half : -kAnywhere, i == 0 ? bounds.top / size + half : -kAnywhere,
            j + 1 == layout.tileColumns ? bounds.right / size - half : kAnywhere,
            i + 1 == layout.tileRows ? bounds.bottom / size - half : kAnywhere};
}

// What the wipe shows of the front picture between grid rows first and last (inclusive):
// the lowest and highest front alpha, 0 ... 255.
struct FrontRange {
    uint32_t low = 255, high = 0;
};

FrontRange frontRange(const WaterSurface& surface, int32_t first, int32_t last) {
    uint32_t low = 255, high = 0;
    for (int32_t r = std::max(first, 0); r <= std::min(last, surface.rows - 1); ++r) {
        low = std::min(low, uint32_t{surface.fieldRowAlphaMin[r]});
        high = std::max(high, uint32_t{surface.fieldRowAlphaMax[r]});
    }
    if (low > high) return {0, 0};
    return surface.phase == 2 ? FrontRange{255 - high, 255 - low} : FrontRange{low, high};
}

BandDraw bandDraw(const WaterSurface& surface, int32_t first, int32_t last, SlotAlpha alpha, bool frontDrawn) {
    const FrontRange front = frontRange(surface, first, last);
    if (alpha == SlotAlpha::TextureAlpha) return frontDrawn && front.low == 255 ? BandDraw::Hidden : BandDraw::Opaque;
    if (front.high == 0) return BandDraw::Hidden;
    return front.low == 255 ? BandDraw::Opaque : BandDraw::Blended;
}

// The grid row (fractional) a plane z lies on.
float gridRow(const WaterSurface& surface, float z) { return z - fieldOrigin(surface).z; }

render::Status drawRect(render::RenderDevice& device, const TilePlane& plane, float x0, float x1, float z0, float z1,
                        bool blended) {
    device.setAlphaBlend(blended);
    return device.drawGridRect({x0, z0, x1, z1, plane.u(x0), plane.v(z0), plane.u(x1), plane.v(z1)});
}

// Draws the tile's rectangle x0 ... x1, z0 ... z1 in bands of grid rows, each run of bands
// drawn alike in one rectangle.
render::Status drawBands(render::RenderDevice& device, const WaterSurface& surface, const TilePlane& plane, float x0,
                         float x1, float z0, float z1, SlotAlpha alpha, bool frontDrawn) {
    const FieldOrigin origin = fieldOrigin(surface);
    // Band b covers grid rows b * kBandRows ... (b + 1) * kBandRows; a pixel there samples
    // the field between those rows.
    const auto bandOf = [&](float z) { return static_cast<int32_t>(std::floor(gridRow(surface, z) / kBandRows)); };
    const auto bandTop = [&](int32_t band) { return origin.z + static_cast<float>(band * kBandRows); };
    const auto kindOf = [&](int32_t band) {
        return bandDraw(surface, band * kBandRows, (band + 1) * kBandRows, alpha, frontDrawn);
    };
    render::Status status = render::kOk;
    const int32_t lastBand = bandOf(z1);
    int32_t band = bandOf(z0);
    float runTop = z0;
    while (band <= lastBand) {
        const BandDraw kind = kindOf(band);
        int32_t next = band + 1;
        while (next <= lastBand && kindOf(next) == kind) ++next;
        const float runBottom = next > lastBand ? z1 : bandTop(next);
        if (kind != BandDraw::Hidden) {
            const render::Status drawn = drawRect(device, plane, x0, x1, runTop, runBottom, kind == BandDraw::Blended);
            if (render::failed(drawn)) status = drawn;
        }
        runTop = runBottom;
        band = next;
    }
    return status;
}

}  // namespace

render::Status uploadWaterField(render::RenderDevice& device, WaterSurface& surface) {
    buildSurfaceField(surface);
    device.setLighting(true);  // the field is lit as it is made
    const FieldOrigin origin = fieldOrigin(surface);
    return device.setGridField({surface.drawVertices.data(), static_cast<uint32_t>(surface.columns),
                                static_cast<uint32_t>(surface.rows), origin.x, origin.z});
}

render::Status drawPictures(render::RenderDevice& device, const WaterSurface& surface, const PictureTiles& tiles,
                            SlotAlpha alpha, bool frontDrawn) {
    if (tiles.empty()) return render::kOk;
    device.setAddress(0, render::TextureAddress::Clamp, render::TextureAddress::Clamp);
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

    // The screen in the plane, a pixel wider all round: rectangles end there.
    const float pixel = surface.worldWidth / static_cast<float>(surface.screenWidth);
    const float shift = fieldShift(surface);
    const float screenX0 = shift - surface.worldWidth / 2 - pixel, screenX1 = shift + surface.worldWidth / 2 + pixel;
    const float screenZ0 = shift - surface.worldHeight / 2 - pixel, screenZ1 = shift + surface.worldHeight / 2 + pixel;
    const float reach = surface.fieldReach + pixel;

    // A tile draws only over its own texels: where a translucent picture (a wipe) was
    // drawn by two tiles it would be blended twice and show the seam as a line.
    render::Status status = render::kOk;
    const TileLayout& layout = tiles.layout();
    for (uint32_t i = 0; i < layout.tileRows; ++i)
        for (uint32_t j = 0; j < layout.tileColumns; ++j) {
            const TileBounds bounds = tileBounds(layout, i, j);
            const render::TexCoordRect coverage{bounds.left / kTileSize, bounds.top / kTileSize, bounds.right / kTileSize,
                                                bounds.bottom / kTileSize};
            const TilePlane plane = tilePlane(surface, layout, i, j);
            const float x0 = std::max(screenX0, plane.x0 + bounds.left / plane.fx - reach);
            const float x1 = std::min(screenX1, plane.x0 + bounds.right / plane.fx + reach);
            const float z0 = std::max(screenZ0, plane.z0 + bounds.top / plane.fy - reach);
            const float z1 = std::min(screenZ1, plane.z0 + bounds.bottom / plane.fy + reach);
            if (!(x0 < x1) || !(z0 < z1)) continue;
            device.setTextureCoverage(&coverage);
            const render::TexCoordRect inPicture = pictureClamp(layout, bounds, i, j);
            device.setTextureClamp(&inPicture);
            device.setTexture(0, tiles.texture(i * layout.tileColumns + j));
            const render::Status drawn = drawBands(device, surface, plane, x0, x1, z0, z1, alpha, frontDrawn);
            if (render::failed(drawn)) status = drawn;
        }
    device.setTexture(0, nullptr);
    device.setTextureCoverage(nullptr);
    device.setTextureClamp(nullptr);
    return status;
}

}  // namespace screensaver
