// The scene's vertex: position (3 floats), normal (3 floats), diffuse colour (ARGB),
// one texture coordinate: 36 bytes.
#pragma once

#include <cstdint>

namespace platform::render {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};
static_assert(sizeof(Vertex) == 36);

}  // namespace platform::render
