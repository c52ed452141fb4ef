// What the rasteriser hands the span kernels: a draw's resolved stage 0 state, and runs of
// rows across a strip's triangles with their attributes as planes over the screen.
//
// Every kernel follows the integer rules below, which are the device's definition of a
// pixel (the SIMD kernels give the plain one's result bit for bit):
// - Attributes are evaluated per pixel as at + dx * x in float. Colours are 0 ... 32640, 128
//   to a step of 8 bits (a power of two, so every step before this scale is exact).
// - A colour becomes 8.8 fixed point (1.0 = 65280) as clamp(round(c), 0, 32640) * 2.
// - Texture coordinates are in 1/256 texels: u = u' * 256 * width from the vertex's u' on
//   (exact with power-of-two sizes, as a colour's scale is). A texel position is
//   s = round(u - 128) (GL's texel centres), the texel floor(s / 256), the bilinear weight
//   f = s & 255. Bilinear, per channel, in 8 bits each way: h = (t0 * (256 - f) + t1 * f +
//   128) >> 8 across, then the same down; nearest: the texel floor(u / 256). Either becomes
//   8.8 as texel << 8. Coverage compares u and v with its rectangle in the same units.
// - Modulate: x = a * b >> 16, x + (x >> 8); Complement: 65280 - value.
// - The 8-bit result is min(255, (value [+ specular] + 128) >> 8); blending takes 8-bit source
//   and alpha: min(255, m(src, fs) + m(dst, fd)) with m(x, f) = (x f + (x f >> 8) + 128) >> 8.
// The texel and blend rules are llvmpipe's own, so the devices agree to the bit there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/render/RenderDevice.h"

namespace platform::render::soft {

// Colours' attributes per 8-bit step.
inline constexpr float kColourUnit = 128.0f;

// A texture's factors from texture coordinates to the u and v slots' 1/256 texels.
struct TexelScale {
    float u = 1, v = 1;
};
inline TexelScale texelScaleOf(int width, int height) {
    return {256.0f * static_cast<float>(width), 256.0f * static_cast<float>(height)};
}

// Attribute slots; colours are in memory byte order (blue, green, red, alpha).
enum Attribute : int {
    kU,
    kV,
    kDiffuse0,
    kDiffuse1,
    kDiffuse2,
    kDiffuse3,
    kSpecular0,
    kSpecular1,
    kSpecular2,
    kAttributes
};

struct ShadeState;

// The planes of one triangle: attribute k (or attribute / w) at pixel centre (X, Y) is
// origin[k] + dx[k] X + dy[k] Y; 1 / w (q) likewise. Left unset until a triangle's are made
// (the rasteriser keeps a strip's worth on its stack).
struct SpanPlanes {
    float origin[kAttributes], dx[kAttributes], dy[kAttributes];
    float qOrigin, qDx, qDy;
    // Affine, and every pixel's texture coordinates inside the coverage rectangle (a kernel
    // may then leave its test out); false without coverage.
    bool insideCoverage;
};

// Runs of pixels from the triangles of one strip (a triangle, a grid's cell, or cells side by
// side): run i is pixels x0[i] <= x < x1[i] of the row starting at pixels[i], whose centre line
// is at centre[i], cut into segments first[i] ... first[i] + segments[i] - 1 in order. Segment
// s starts at pixel start[s] (the first at x0[i]), ends where the next starts (the last at
// x1[i]) and takes planes[plane[s]]. One kernel call then fills groups across every triangle
// of the run. Attribute k at pixel x of a segment is at + dx[k] * x with at = origin[k] +
// dy[k] * centre[i] + dx[k] * 0.5 of its planes.
struct SpanRows {
    static constexpr int kMaxRuns = 32, kMaxSegments = 256;
    const SpanPlanes* planes = nullptr;
    int width = 0;  // of the rows in memory
    int count = 0, segmentCount = 0;
    uint32_t* pixels[kMaxRuns];
    int x0[kMaxRuns], x1[kMaxRuns], first[kMaxRuns], segments[kMaxRuns];
    float centre[kMaxRuns];
    int start[kMaxSegments];
    uint16_t plane[kMaxSegments];
    // Where segment s of run i ends.
    int segmentEnd(int i, int s) const { return s + 1 < first[i] + segments[i] ? start[s + 1] : x1[i]; }
};

// A row's attribute at pixel x = 0 of one triangle, as every kernel computes it. Static: the AVX2
// kernels' file is built with AVX2, and no copy of it may stand in for the others' (so for
// every function those kernels share).
static inline float rowStart(const SpanPlanes& p, float centre, int k) {
    return p.origin[k] + p.dy[k] * centre + p.dx[k] * 0.5f;
}

using SpanKernel = void (*)(const ShadeState& state, const SpanRows& rows);

// A draw's state as the kernels use it. Textures are read-only while a frame is drawn.
struct ShadeState : StageOperations {
    const uint32_t* texels = nullptr;  // null: stage 0 samples opaque white
    int texWidth = 1, texHeight = 1;
    // The texels framed by one more on every side, as the address modes continue them
    // ((texWidth + 2) a row, starting at texel (-1, -1)): a texel's right and lower neighbours
    // are then always next to it. Null when not made (only the SIMD kernels read it).
    const uint32_t* framed = nullptr;
    TextureAddress addressU = TextureAddress::Wrap, addressV = TextureAddress::Wrap;
    TextureFilter minFilter = TextureFilter::Point, magFilter = TextureFilter::Point;
    bool coverage = false;      // only with a texture
    TexCoordRect coverageRect;  // in the u and v slots' units
    bool specular = false;
    bool blend = false;
    Blend source = Blend::One, destination = Blend::Zero;
    // Chosen when the draw is recorded: by filter (0 nearest, 1 bilinear) and whether the
    // triangle has any specular colour (the same pixels either way, one kernel skips it), and
    // for rows whose w varies.
    SpanKernel affine[2][2] = {};
    SpanKernel perspective[2] = {nullptr, nullptr};
};

// The kernels for state, fastest first: SIMD where the CPU and the state allow, else plain.
void chooseKernels(ShadeState& state);

// The plain kernel, for every state (also the reference of the tests). `linear` picks the
// filter, `perspective` divides by q per pixel.
template <bool linear, bool perspective>
void plainSpan(const ShadeState& state, const SpanRows& rows);

}  // namespace platform::render::soft
