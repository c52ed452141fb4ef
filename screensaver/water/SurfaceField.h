// The water as the render device's grid field: one point per cell, where the cell is seen,
// for the pictures to be drawn over per pixel.
//
// buildSurfaceField fills the surface's drawVertices (cell order) with each cell's work
// vertex flattened to y = 0 and shifted by half a pixel, its normal and its wipe colour;
// per grid row the range of the wipe alpha of its cells that can show into
// fieldRowAlphaMin/Max (all but the first and last column, whose points lie a cell beyond
// the screen's sides; the first and last rows lie less than one beyond); and into
// fieldReach the farthest any cell is seen from where it rests, in world units along x or
// z. fieldOrigin gives the shifted rest position of cell (0, 0); cell (r, k) rests one unit
// per column and row from it. Allocates nothing.
#pragma once

#include "screensaver/water/WaterSurface.h"

namespace screensaver {

struct FieldOrigin {
    float x = 0, z = 0;
};

// Half a pixel towards the top left, as the classic pixel centres need.
float fieldShift(const WaterSurface& surface);
FieldOrigin fieldOrigin(const WaterSurface& surface);

void buildSurfaceField(WaterSurface& surface);

}  // namespace screensaver
