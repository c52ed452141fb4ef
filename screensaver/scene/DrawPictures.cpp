#include "screensaver/scene/DrawPictures.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "screensaver/water/TileMesh.h"

namespace screensaver {

namespace render = platform::render;

namespace {

// What the wipe shows of the front picture at a vertex of wipe alpha a, 0 ... 255.
uint32_t frontAlpha(const WaterSurface& surface, uint32_t a) { return surface.phase == 2 ? 255 - a : a; }

enum class CellDraw { Hidden, Opaque, Blended };

// What one slot draws of a cell, from the front picture's alpha at its corners (lowest and
// highest) and at those of its corners off the rim (none: inner low > high). A cell cannot
// show where the wipe makes the front picture invisible, and for the back slot where an
// opaque front covers it. Corners on the rim keep their first colour and are seen only where
// waves pull the rim in, so they decide nothing there, and a cell of rim corners alone is
// always drawn. A front cell blends unless it is opaque at every corner: blending costs the
// software rasteriser a read of the frame buffer per pixel.
CellDraw cellDraw(uint32_t low, uint32_t innerLow, uint32_t innerHigh, SlotAlpha alpha, bool frontDrawn) {
    const bool anyInner = innerLow <= innerHigh;
    if (alpha == SlotAlpha::Modulate) {
        if (anyInner && innerHigh == 0) return CellDraw::Hidden;
        return low == 255 ? CellDraw::Opaque : CellDraw::Blended;
    }
    // The back slot is opaque within its coverage: it is never blended.
    return frontDrawn && anyInner && innerLow == 255 ? CellDraw::Hidden : CellDraw::Opaque;
}

// A slot's cells of one kind as a triangle list, in the mesh's order, and the rows they span.
struct CellList {
    uint16_t* indices;
    uint32_t count = 0, firstRow = UINT32_MAX, lastRow = 0;

    void add(const TileMesh& mesh, uint32_t k, uint32_t a) {
        firstRow = std::min(firstRow, k);
        lastRow = k;
        const auto e = static_cast<uint16_t>(k * mesh.columns + a);
        const auto below = static_cast<uint16_t>(e + mesh.columns);
        const uint16_t cell[6] = {e, static_cast<uint16_t>(below + 1), static_cast<uint16_t>(e + 1),
                                  e, below,                            static_cast<uint16_t>(below + 1)};
        std::copy(cell, cell + 6, indices + count);
        count += 6;
    }

    // From the first row's vertices on, so that only the rows drawn are transformed.
    render::Status draw(render::RenderDevice& device, const WaterSurface& surface, const TileMesh& mesh,
                        bool blended) {
        if (count == 0) return render::kOk;
        const auto base = static_cast<uint16_t>(firstRow * mesh.columns);
        for (uint32_t i = 0; i < count; ++i) indices[i] = static_cast<uint16_t>(indices[i] - base);
        device.setAlphaBlend(blended);
        return device.drawIndexedTriangleList(surface.drawVertices.data() + base,
                                              (lastRow + 2 - firstRow) * mesh.columns, indices, count / 3);
    }
};

// The front picture's alpha at a mesh row's vertices.
void frontAlphaRow(const WaterSurface& surface, const TileMesh& mesh, uint32_t k, uint8_t* out) {
    const platform::render::Vertex* row = surface.drawVertices.data() + k * mesh.columns;
    for (uint32_t a = 0; a < mesh.columns; ++a) out[a] = static_cast<uint8_t>(frontAlpha(surface, row[a].diffuse >> 24));
}

// Draws the mesh's cells but the hidden ones, those of each kind in one call.
render::Status drawShownCells(render::RenderDevice& device, WaterSurface& surface, const TileMesh& mesh,
                              SlotAlpha alpha, bool frontDrawn) {
    const auto inner = [](int32_t line, int32_t lines) { return line >= 1 && line <= lines - 2; };
    // Half the list space each: a tile has no more cells than the grid.
    CellList opaque{surface.indices.data()}, blended{surface.indices.data() + surface.indices.size() / 2};
    uint8_t* above = surface.cornerAlphas.data();
    uint8_t* below = above + mesh.columns;
    frontAlphaRow(surface, mesh, 0, above);
    for (uint32_t k = 0; k + 1 < mesh.rows; ++k) {
        frontAlphaRow(surface, mesh, k + 1, below);
        const int32_t row = mesh.firstRow + static_cast<int32_t>(k);
        const bool innerRows[2] = {inner(row, surface.rows), inner(row + 1, surface.rows)};
        for (uint32_t a = 0; a + 1 < mesh.columns; ++a) {
            const uint32_t corner[2][2] = {{above[a], above[a + 1]}, {below[a], below[a + 1]}};
            const uint32_t low = std::min({corner[0][0], corner[0][1], corner[1][0], corner[1][1]});
            uint32_t innerLow = low, innerHigh = std::max({corner[0][0], corner[0][1], corner[1][0], corner[1][1]});
            const int32_t column = mesh.firstColumn + static_cast<int32_t>(a);
            const bool innerColumns[2] = {inner(column, surface.columns), inner(column + 1, surface.columns)};
            if (!(innerRows[0] && innerRows[1] && innerColumns[0] && innerColumns[1])) {
                innerLow = 255;
                innerHigh = 0;
                for (int dk = 0; dk < 2; ++dk)
                    for (int da = 0; da < 2; ++da)
                        if (innerRows[dk] && innerColumns[da]) {
                            innerLow = std::min(innerLow, corner[dk][da]);
                            innerHigh = std::max(innerHigh, corner[dk][da]);
                        }
            }
            switch (cellDraw(low, innerLow, innerHigh, alpha, frontDrawn)) {
            case CellDraw::Hidden: break;
            case CellDraw::Opaque: opaque.add(mesh, k, a); break;
            case CellDraw::Blended: blended.add(mesh, k, a); break;
            }
        }
        std::swap(above, below);
    }
    const render::Status first = opaque.draw(device, surface, mesh, false);
    const render::Status second = blended.draw(device, surface, mesh, true);
    return render::failed(first) ? first : second;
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

    // Neighbouring tiles' sub-grids share up to three grid lines. A translucent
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
            const render::Status drawn = drawShownCells(device, surface, mesh, alpha, frontDrawn);
            if (render::failed(drawn)) status = drawn;
        }
    device.setTexture(0, nullptr);
    device.setTextureCoverage(nullptr);
    return status;
}

}  // namespace screensaver
