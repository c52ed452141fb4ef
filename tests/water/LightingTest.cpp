// Per-vertex lighting by the fixed-function rules, four at a time and one by one alike.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/FixedFunctionLighting.h"

namespace platform::render {
namespace {

uint8_t channel(uint32_t rgba, int index) { return static_cast<uint8_t>(rgba >> (8 * index)); }

LightingState sunAbove() {
    LightingState s;
    s.lightEnabled = true;
    s.light.diffuse = {0.8f, 0.6f, 1.0f, 1};
    s.light.specular = {1, 1, 1, 0};
    s.light.direction = {0, -1, 0};
    s.material.specular = {0.5f, 0.25f, 1.0f, 1};
    s.material.power = 500;
    s.eye = {0, 10, 0};
    return s;
}

TEST(Lighting, DiffuseFromTheVertexColourAndSpecularFromTheMaterial) {
    const LightingState s = sunAbove();
    // Straight under the eye and the light: full diffuse and the full highlight.
    const Vertex under{0, 0, 0, 0, 1, 0, 0x80FF8040, 0.25f, 0.75f};
    LitVertex lit{};
    lightVertices(s, &under, 1, &lit);
    EXPECT_EQ(channel(lit.diffuse, 0), 204);  // 1.0 * 0.8
    EXPECT_EQ(channel(lit.diffuse, 1), 77);   // 0.5 * 0.6
    EXPECT_EQ(channel(lit.diffuse, 2), 64);   // 0.25 * 1.0
    EXPECT_EQ(channel(lit.diffuse, 3), 128);  // the vertex colour's alpha
    EXPECT_EQ(channel(lit.specular, 0), 128);
    EXPECT_EQ(channel(lit.specular, 1), 64);
    EXPECT_EQ(channel(lit.specular, 2), 255);
    EXPECT_EQ(lit.u, 0.25f);

    // Tilted away from the light: no light at all; lighting off passes the colour through.
    const Vertex away{0, 0, 0, 0, -1, 0, 0xFF102030, 0, 0};
    lightVertices(s, &away, 1, &lit);
    EXPECT_EQ(lit.diffuse & 0xFFFFFF, 0u);
    EXPECT_EQ(lit.specular, 0u);
    LightingState off = s;
    off.lighting = false;
    lightVertices(off, &away, 1, &lit);
    EXPECT_EQ(lit.diffuse, 0xFF302010u);  // ARGB to RGBA bytes
}

TEST(Lighting, TheHighlightNarrowsWithThePowerAndFollowsTheEye) {
    const LightingState s = sunAbove();
    // Normal tilted by a small angle: the half vector between eye and light stays straight up.
    const float tilt = 0.05f;
    const Vertex v{0, 0, 0, std::sin(tilt), std::cos(tilt), 0, 0xFFFFFFFF, 0, 0};
    LitVertex lit{};
    lightVertices(s, &v, 1, &lit);
    const float expected = std::pow(std::cos(tilt), 500.0f);  // about 0.54
    EXPECT_NEAR(channel(lit.specular, 2), expected * 255, 1.0);
    // An eye off to the side moves the half vector: the same normal loses its highlight.
    LightingState side = s;
    side.eye = {10, 1, 0};
    lightVertices(side, &v, 1, &lit);
    EXPECT_EQ(channel(lit.specular, 2), 0);
}

TEST(Lighting, FourAtATimeMatchesOneByOne) {
    LightingState s = sunAbove();
    s.light.direction = {0.3f, -0.9f, 0.2f};
    s.eye = {0.5f, 30, -0.5f};
    std::vector<Vertex> grid;
    for (int i = 0; i < 203; ++i) {
        const float a = i * 0.013f;
        grid.push_back({i * 0.1f - 10, 0, i * 0.07f - 7, std::sin(a) * 0.3f, 0.95f, std::cos(a) * 0.1f,
                        0x7F000000u | static_cast<uint32_t>(i * 0x010203), 0, 0});
    }
    std::vector<LitVertex> together(grid.size()), single(grid.size());
    lightVertices(s, grid.data(), static_cast<uint32_t>(grid.size()), together.data());
    for (size_t i = 0; i < grid.size(); ++i) lightVertices(s, &grid[i], 1, &single[i]);
    for (size_t i = 0; i < grid.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(channel(together[i].diffuse, c), channel(single[i].diffuse, c), 1) << i;
            EXPECT_NEAR(channel(together[i].specular, c), channel(single[i].specular, c), 1) << i;
        }
}

}  // namespace
}  // namespace platform::render
