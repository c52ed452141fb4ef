// Small random meshes and textures the render tests draw on either device.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/RenderDevice.h"

namespace rendertest {

namespace render = platform::render;

struct Mesh {
    std::vector<render::Vertex> vertices;
    std::vector<uint16_t> indices;
    uint32_t triangles() const { return static_cast<uint32_t>(indices.size() / 3); }
};

// Unconnected triangles of random colour and normal; positions in clip space (x, y in
// -1.2 ... 1.2, z in 0.05 ... 0.95), or with `deep` spread in front of, across and behind a
// camera at the origin looking down -z. Texture coordinates follow the position (-0.3 ... 1.3
// across the screen) give or take a little, so textures are magnified, as the scene draws them:
// where a triangle squeezes many texels into a pixel, the last bit of either device's
// interpolation decides which texels show.
inline Mesh randomMesh(uint32_t seed, int triangles, bool deep = false) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-1.2f, 1.2f), depth(0.05f, 0.95f), unit(-1.0f, 1.0f),
        far(-14.0f, 1.0f), wide(-10.0f, 10.0f), jitter(-0.05f, 0.05f);
    Mesh mesh;
    for (int i = 0; i < triangles * 3; ++i) {
        render::Vertex v{};
        if (deep) {
            v.z = far(random);
            v.x = wide(random);
            v.y = wide(random);
        } else {
            v.x = spread(random);
            v.y = spread(random);
            v.z = depth(random);
        }
        v.nx = unit(random);
        v.ny = unit(random);
        v.nz = 1.0f;
        v.diffuse = static_cast<uint32_t>(random());
        const float across = deep ? v.x / 10.0f : v.x / 1.2f, down = deep ? -v.y / 10.0f : -v.y / 1.2f;
        v.u = 0.5f + 0.8f * across + jitter(random);
        v.v = 0.5f + 0.8f * down + jitter(random);
        mesh.vertices.push_back(v);
        mesh.indices.push_back(static_cast<uint16_t>(i));
    }
    return mesh;
}

// A grid of cells, each two triangles in a row sharing its diagonal, as the scene draws the
// water: inner points moved about by up to a third of a cell, colours random per point. A
// cell's upper right triangle comes first, or with lowerFirst its lower left one.
inline Mesh randomGrid(uint32_t seed, int columns, int rows, bool lowerFirst = false) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> shift(-0.33f, 0.33f), unit(-1.0f, 1.0f);
    Mesh mesh;
    for (int r = 0; r <= rows; ++r)
        for (int k = 0; k <= columns; ++k) {
            const bool inner = r > 0 && r < rows && k > 0 && k < columns;
            const float across = (k + (inner ? shift(random) : 0.0f)) / columns;
            const float down = (r + (inner ? shift(random) : 0.0f)) / rows;
            render::Vertex v{};
            v.x = -1.1f + 2.2f * across;
            v.y = 1.1f - 2.2f * down;
            v.z = 0.5f;
            v.nx = unit(random);
            v.ny = unit(random);
            v.nz = 1.0f;
            v.diffuse = static_cast<uint32_t>(random());
            v.u = -0.2f + 1.4f * across;
            v.v = -0.2f + 1.4f * down;
            mesh.vertices.push_back(v);
        }
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k) {
            const auto e = static_cast<uint16_t>(r * (columns + 1) + k);
            const auto below = static_cast<uint16_t>(e + columns + 1);
            const std::array<uint16_t, 3> upper{e, uint16_t(below + 1), uint16_t(e + 1)},
                lower{e, below, uint16_t(below + 1)};
            for (const auto& triangle : {lowerFirst ? lower : upper, lowerFirst ? upper : lower})
                mesh.indices.insert(mesh.indices.end(), triangle.begin(), triangle.end());
        }
    return mesh;
}

inline std::vector<uint32_t> randomTexels(uint32_t seed, uint32_t count) {
    std::mt19937 random(seed);
    std::vector<uint32_t> texels(count);
    for (uint32_t& t : texels) t = static_cast<uint32_t>(random());
    return texels;
}

}  // namespace rendertest
