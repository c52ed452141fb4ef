// Per-vertex lighting by the fixed-function rules of the classic pipeline, on the CPU.
//
// One directional light; colour vertex on: the vertex colour is the diffuse material, the
// specular colour comes from the material. Local viewer: the half vector uses the
// direction from the vertex to the eye. Ambient, diffuse and emissive sum into the diffuse
// output and clamp to 0..1; the specular output clamps on its own and is zero where the
// light is behind the surface. Diffuse alpha is the vertex colour's alpha. With lighting
// off the vertex colour passes through and the specular output is black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/maths/Matrix.h"
#include "platform/render/RenderDevice.h"

namespace platform::render {

// What the rasteriser gets per vertex: position, texture coordinate, two RGBA8 colours
// (red in the lowest byte).
struct LitVertex {
    float x, y, z;
    float u, v;
    uint32_t diffuse;
    uint32_t specular;
};
static_assert(sizeof(LitVertex) == 28 && offsetof(LitVertex, u) == 12);

struct LightingState {
    bool lighting = true;
    bool lightEnabled = false;
    Light light;
    Material material;
    ColorValue globalAmbient;
    maths::Matrix world;
    maths::Vector3 eye;  // camera position in world space
};

void lightVertices(const LightingState& state, const Vertex* in, uint32_t count, LitVertex* out);

}  // namespace platform::render
