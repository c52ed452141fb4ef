/*
 * Flattens the simulated cells into one row-by-row vertex list and gathers the alpha ranges and
 * the reach in the same pass. The points and the origin use the same shift, so they stay aligned.
 * The work vertices and colour cells must be current before the call.
 */
#include "screensaver/water/SurfaceField.h"

#include <algorithm>
#include <cmath>

namespace screensaver {

float fieldShift(const WaterSurface& surface) {
    return -0.5f * surface.worldWidth / static_cast<float>(surface.screenWidth);
}

FieldOrigin fieldOrigin(const WaterSurface& surface) {
    const float shift = fieldShift(surface);
    return {shift - static_cast<float>(surface.columns - 1) / 2, shift - static_cast<float>(surface.rows - 1) / 2};
}

void buildSurfaceField(WaterSurface& surface) {
    const float shift = fieldShift(surface);
    const float halfWidth = static_cast<float>(surface.columns - 1) / 2, halfHeight = static_cast<float>(surface.rows - 1) / 2;
    float reach = 0;
    platform::render::Vertex* out = surface.drawVertices.data();
    for (int32_t r = 0; r < surface.rows; ++r) {
        const float restZ = static_cast<float>(r) - halfHeight;
        // These starting values let the first counted cell set both bounds.
        uint32_t low = 255, high = 0;
        for (int32_t k = 0; k < surface.columns; ++k) {
            const int32_t cell = surface.cellIndex(r, k);
            const platform::render::Vertex& work = surface.workVertices[cell];
            const uint32_t color = surface.colorCells[cell].color;
            if (k >= 1 && k <= surface.columns - 2) {
                low = std::min(low, color >> 24);
                high = std::max(high, color >> 24);
            }
            // Both sides leave out the shift, so only displacement counts: in a grid of 9 columns,
            // column 3 rests at 3 - 4 = -1, and a cell seen at -1.2 gives 0.2.
            reach = std::max({reach, std::fabs(work.x - (static_cast<float>(k) - halfWidth)), std::fabs(work.z - restZ)});
            *out++ = {shift + work.x, 0, shift + work.z, work.nx, work.ny, work.nz, color, 0, 0};
        }
        surface.fieldRowAlphaMin[r] = static_cast<uint8_t>(low);
        surface.fieldRowAlphaMax[r] = static_cast<uint8_t>(high);
    }
    surface.fieldReach = reach;
}

}  // namespace screensaver
