// Vertices in clip space, their projection to the screen, and clipping of triangles that
// leave the volume GL draws: 0 <= z <= w (in front of the eye, before the far plane), and a
// guard band of four viewports beyond the edges (keeping screen positions small; what lies
// beyond it is off screen anyway).
#pragma once

#include "platform/maths/Matrix.h"
#include "platform/render/FixedFunctionLighting.h"
#include "platform/render/soft/Raster.h"

namespace platform::render::soft {

struct ClipVertex {
    float x, y, z, w;
    float attribute[kAttributes];
};

struct Viewport {
    int width = 1, height = 1;
};

// texelScale: the texture coordinates' factors to the slots' units (see Shading.h).
ClipVertex clipVertexOf(const LitVertex& lit, const maths::Matrix& transform, const TexelScale& texelScale);
bool inside(const ClipVertex& v);
// Screen position (snapped to 1/256 pixel, the classic pixel centres) and 1 / w; only for
// vertices inside the volume.
ScreenVertex project(const ClipVertex& v, const Viewport& viewport);

// A triangle clipped by the volume's seven planes: a convex polygon of up to ten corners.
struct ClipPolygon {
    ClipVertex vertex[10];
    int count = 0;
};
void clipTriangle(const ClipVertex* const corner[3], ClipPolygon& out);

}  // namespace platform::render::soft
