/*
 * Takes lit vertices to clip space and on to pixel positions, and cuts triangles that cross the
 * volume's planes into convex polygons. The whole-vertex test and the cutter apply the same seven
 * planes in separate code, so a change to one must be made in the other. Projection divides by w
 * without checking it, and so relies on one of the two having accepted the vertex.
 */
#include "platform/render/soft/Clip.h"

#include <cmath>

namespace platform::render::soft {

namespace {

constexpr float kGuard = 4;
constexpr float kNearestW = 1e-30f;  // w must stay positive to divide by it
constexpr int kPlanes = 7;

// Signed distance to plane p: inside where it is >= 0.
float distance(const ClipVertex& v, int p) {
    switch (p) {
    case 0: return v.z;
    case 1: return v.w - v.z;
    case 2: return kGuard * v.w - v.x;
    case 3: return kGuard * v.w + v.x;
    case 4: return kGuard * v.w - v.y;
    case 5: return kGuard * v.w + v.y;
    // Planes 0 and 1 together still admit z = w = 0; this one keeps w above zero.
    default: return v.w - kNearestW;
    }
}

ClipVertex between(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.w = a.w + (b.w - a.w) * t;
    for (int k = 0; k < kAttributes; ++k) r.attribute[k] = a.attribute[k] + (b.attribute[k] - a.attribute[k]) * t;
    return r;
}

// To 1/256 pixel, to nearest even (lrint: one instruction where nearbyint is a library call).
float snap(float p) { return static_cast<float>(std::lrint(p * 256.0f)) * (1.0f / 256.0f); }

}  // namespace

ClipVertex clipVertexOf(const LitVertex& lit, const maths::Matrix& m, const TexelScale& texelScale) {
    ClipVertex v;
    v.x = lit.x * m.m[0][0] + lit.y * m.m[1][0] + lit.z * m.m[2][0] + m.m[3][0];
    v.y = lit.x * m.m[0][1] + lit.y * m.m[1][1] + lit.z * m.m[2][1] + m.m[3][1];
    v.z = lit.x * m.m[0][2] + lit.y * m.m[1][2] + lit.z * m.m[2][2] + m.m[3][2];
    v.w = lit.x * m.m[0][3] + lit.y * m.m[1][3] + lit.z * m.m[2][3] + m.m[3][3];
    v.attribute[kU] = lit.u * texelScale.u;
    v.attribute[kV] = lit.v * texelScale.v;
    // The lit colours are RGBA bytes, red lowest; the slots run blue, green, red, alpha,
    // kColourUnit to a byte's step (see Shading.h).
    const auto colour = [](uint32_t bits, int shift) {
        return static_cast<float>(bits >> shift & 0xFFu) * kColourUnit;
    };
    for (int c = 0; c < 4; ++c) v.attribute[kDiffuse0 + c] = colour(lit.diffuse, c == 3 ? 24 : 16 - 8 * c);
    for (int c = 0; c < 3; ++c) v.attribute[kSpecular0 + c] = colour(lit.specular, 16 - 8 * c);
    return v;
}

bool inside(const ClipVertex& v) {
    // The planes of distance(), tested at once; NaN fails them.
    const float guard = kGuard * v.w;
    return v.z >= 0 && v.w - v.z >= 0 && guard - v.x >= 0 && guard + v.x >= 0 && guard - v.y >= 0 && guard + v.y >= 0 &&
           v.w - kNearestW >= 0;
}

ScreenVertex project(const ClipVertex& v, const Viewport& viewport) {
    ScreenVertex s;
    s.q = 1.0f / v.w;
    // At width 640, x / w = 0 gives 320.5, the centre of column 320; the guard band keeps results
    // between about -959.5 and 1600.5.
    s.x = snap((v.x * s.q + 1.0f) * (0.5f * static_cast<float>(viewport.width)) + 0.5f);
    s.y = snap((1.0f - v.y * s.q) * (0.5f * static_cast<float>(viewport.height)) + 0.5f);
    // Attributes stay undivided by w; the rasteriser multiplies them by q where a triangle's
    // corners differ in q.
    for (int k = 0; k < kAttributes; ++k) s.attribute[k] = v.attribute[k];
    return s;
}

void clipTriangle(const ClipVertex* const corner[3], ClipPolygon& out) {
    ClipPolygon scratch;
    ClipPolygon* from = &scratch;
    ClipPolygon* to = &out;
    for (int i = 0; i < 3; ++i) from->vertex[i] = *corner[i];
    from->count = 3;
    for (int p = 0; p < kPlanes; ++p) {
        to->count = 0;
        for (int i = 0; i < from->count; ++i) {
            const ClipVertex& a = from->vertex[i];
            const ClipVertex& b = from->vertex[(i + 1) % from->count];
            const float da = distance(a, p), db = distance(b, p);
            if (da >= 0) to->vertex[to->count++] = a;
            // The signs differ here, so da - db cannot be zero: da = 3 and db = -1 put the new
            // corner at t = 0.75. An infinite or NaN distance adds no corner.
            if ((da >= 0) != (db >= 0) && std::isfinite(da) && std::isfinite(db))
                to->vertex[to->count++] = between(a, b, da / (da - db));
        }
        std::swap(from, to);
        // Nothing is left to draw, and out.count then ends below 3.
        if (from->count < 3) break;
    }
    // All seven swaps leave the result in out; a break after an even number of them leaves it in
    // scratch.
    if (from != &out) out = *from;
}

}  // namespace platform::render::soft
