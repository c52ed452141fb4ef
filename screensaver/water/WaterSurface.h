// The water: a grid of height cells seen from straight above, and a second grid of wipe
// levels that carries the change from one picture to the next.
//
// Cell (r, k) has index r * columns + k and rests at x = k - (columns - 1) / 2, y = 0,
// z = r - (rows - 1) / 2; only interior cells (1 <= r <= rows - 2, 1 <= k <= columns - 2)
// are ever updated. Each step moves the heights, spreads the wipe levels in sweep order
// (top row first, left to right) and writes, per cell, the work vertex: where the picture
// below is seen after refraction. All arrays are allocated by init; step, drop and toggle
// allocate nothing. Floats are 32-bit throughout, as the animation's look depends on it.
//
// Drops and tints draw from the process-wide generator (coms/random).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/maths/Matrix.h"
#include "platform/render/Vertex.h"
#include "screensaver/water/RefractionTable.h"

namespace screensaver {

struct HeightCell {
    float height = 0;
    float velocity = 0;
    float restDx = 0;
    float restDz = 0;
};

struct ColorCell {
    uint32_t color = 0;  // ARGB
    int32_t mark = 1;    // 1 or 2
    float level = 1;
};

struct Tint {
    float alpha = 1, r = 1, g = 1, b = 1;
};

class WaterSurface {
public:
    static constexpr float kDepthTerm = 50000.0f;

    // Sets every field and array for a screen of the given pixels; border cells keep no
    // rest displacement. Replaces whatever an earlier init made.
    void init(int32_t screenWidth, int32_t screenHeight, int32_t waterSize, int32_t randomColor, int32_t waterRipple);

    void drop();
    void toggle();
    void step(const platform::maths::Vector3& eye, float v);

    void tint(Tint& record, float alpha);
    uint32_t packColor(float level) const;
    // The alpha of every interior cell's wipe colour when all have the same (0 ... 255), else
    // -1 (a wipe is under way). Border cells keep their first colour.
    int32_t uniformWipeAlpha() const;

    // Where P = (x, h, z) with unit normal n is seen from the eye: (dx, dz).
    void refractionDisplacement(float x, float h, float z, const platform::maths::Vector3& n,
                                const platform::maths::Vector3& eye, float& dx, float& dz) const;

    int32_t cellIndex(int32_t row, int32_t column) const { return row * columns + column; }
    platform::maths::Vector3 eye() const { return {0, worldWidth / 2, 0}; }

    int32_t columns = 0;
    int32_t rows = 0;
    int32_t phase = 1;
    int32_t colorMode = 0;
    int32_t rippleOn = 0;
    float columnOffset = 1.0f;
    float rowOffset = 0;
    float worldWidth = 0;
    float worldHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t cellCount = 0;
    int32_t indexCount = 0;
    std::vector<HeightCell> heightCells;
    std::vector<ColorCell> colorCells;
    std::vector<platform::render::Vertex> workVertices;
    std::vector<platform::render::Vertex> drawVertices;
    std::vector<uint16_t> indices;  // the triangles of a tile mesh's cells being drawn, twice the grid's
    std::vector<uint8_t> cornerAlphas;  // two rows of a tile mesh's wipe alpha, as they are drawn
    Tint tintA;
    Tint tintB{0, 1, 1, 1};
    RefractionTable refraction{};
    std::vector<float> rowScratch;  // the step's per-row work space

private:
    void stepVelocities(float V);
    void spreadWipe(float V);
    void moveHeights(const platform::maths::Vector3& eye, float V);
};

}  // namespace screensaver
