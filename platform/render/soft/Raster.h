// Triangles in screen space, rasterised within one band of rows.
//
// Screen space is top-down with pixel (x, y)'s centre at (x + 0.5, y + 0.5), positions snapped
// to 1/256 pixel. A pixel is drawn when its centre is inside the triangle; a centre on an edge
// belongs to the triangle on its right or below (top-left rule), so triangles sharing an edge
// draw each pixel along it once. Attributes are planes over the screen; where the three w
// differ they are interpolated as a / w and 1 / w and divided per pixel (GL's perspective
// correction), otherwise directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/soft/Shading.h"

namespace platform::render::soft {

struct ScreenVertex {
    float x, y;
    float q;  // 1 / w
    float attribute[kAttributes];
};

// Rows top <= y < bottom and columns 0 <= x < width of the memory at pixels (rows pitch
// pixels apart, pixels pointing at row 0).
struct BandRect {
    uint32_t* pixels = nullptr;
    ptrdiff_t pitch = 0;
    int top = 0, bottom = 0, width = 0;
};

// The rows a triangle covers, top <= y < bottom (empty when bottom <= top).
struct RowRange {
    int top = 0, bottom = 0;
};
RowRange rowsOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// One triangle, or two sharing an edge (a grid's cell).
struct Cell {
    const ScreenVertex* triangle[2][3];
    int triangles = 1;
};
inline constexpr int kMaxStripCells = 64;

// Cells of one draw in order, drawn with the pixels each triangle would draw on its own;
// where each shares an edge with the next (a grid's row), a row is walked once across them
// all. Takes up to kMaxStripCells.
void rasteriseStrip(const ShadeState& state, const Cell* cells, int count, const BandRect& band);

}  // namespace platform::render::soft
