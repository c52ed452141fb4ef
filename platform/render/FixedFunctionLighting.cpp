/*
 * Lights vertices on the CPU and writes them as packed records for the rasteriser. lightVertices
 * is the entry point: on SSE2 builds, a lit scene with its light on and an identity world goes
 * through lightFour in groups of four, and lightRange takes what is left, or the whole array in
 * other cases. Both paths work out the same sums, so a change to the lighting formula has to be
 * made in both, or neighbouring vertices of one mesh will differ. Nothing is kept between calls.
 */
#include "platform/render/FixedFunctionLighting.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

namespace platform::render {

using maths::Vector3;

namespace {

// Clamping first keeps the cast in range, and the added half rounds to nearest: 0.5 gives 127.5 +
// 0.5 = 128, and 1.0 gives 255.5, cut to 255.
uint32_t toByte(float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

uint32_t packRgba(float r, float g, float b, float a) {
    return toByte(r) | toByte(g) << 8 | toByte(b) << 16 | toByte(a) << 24;
}

// ARGB vertex colour to RGBA8 bytes.
uint32_t swizzle(uint32_t argb) {
    // Green and alpha keep their places while red and blue change over: 0x80112233 becomes
    // 0x80332211.
    return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16 | (argb & 0xFF000000u);
}

}  // namespace

namespace {

bool isIdentity(const maths::Matrix& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    return true;
}

// Below this cosine between normal and half vector the highlight stays under half of one
// 8-bit step, so the power need not be taken.
float highlightCutoff(const LightingState& s) {
    const float strongest =
        std::max({s.material.specular.r * s.light.specular.r, s.material.specular.g * s.light.specular.g,
                  s.material.specular.b * s.light.specular.b});
    // Without a specular colour the cutoff of 2 lies above any cosine, so no power is taken. A
    // power of zero or less cannot go through the division below; cutoff 0 then takes the power
    // for each half vector in front of the surface.
    if (strongest <= 0 || s.material.power <= 0) return strongest <= 0 ? 2.0f : 0.0f;
    // Solves strongest * c^power = 0.5 / 255 for c. With strongest 1 and power 20, c is about
    // 0.73, so facings below that skip std::pow. The min keeps c at 1 or less when the colour is
    // too dim to show at all.
    return std::pow(std::min(1.0f, 0.5f / 255.0f / strongest), 1.0f / s.material.power);
}

void lightRange(const LightingState& s, const Vertex* in, uint32_t count, LitVertex* out) {
    const maths::Matrix& w = s.world;
    const bool moved = !isIdentity(w);
    const Vector3 toLight = maths::normalize({-s.light.direction.x, -s.light.direction.y, -s.light.direction.z});
    const Material& m = s.material;
    // Terms that are the same for every vertex, summed once. The light's own ambient counts only
    // while it is enabled, and the vertex colour has no part in this sum.
    const float ambientR = m.ambient.r * (s.globalAmbient.r + (s.lightEnabled ? s.light.ambient.r : 0)) + m.emissive.r;
    const float ambientG = m.ambient.g * (s.globalAmbient.g + (s.lightEnabled ? s.light.ambient.g : 0)) + m.emissive.g;
    const float ambientB = m.ambient.b * (s.globalAmbient.b + (s.lightEnabled ? s.light.ambient.b : 0)) + m.emissive.b;
    const float cutoff = highlightCutoff(s);
    for (uint32_t i = 0; i < count; ++i) {
        const Vertex& v = in[i];
        LitVertex& o = out[i];
        const Vector3 p = moved ? maths::transformCoord({v.x, v.y, v.z}, w) : Vector3{v.x, v.y, v.z};
        o.x = p.x;
        o.y = p.y;
        o.z = p.z;
        o.u = v.u;
        o.v = v.v;
        if (!s.lighting) {
            o.diffuse = swizzle(v.diffuse);
            o.specular = 0;
            continue;
        }
        float dr = ambientR, dg = ambientG, db = ambientB;
        float sr = 0, sg = 0, sb = 0;
        if (s.lightEnabled) {
            // Row-vector product with the upper 3 x 3 only, so translation leaves the normal
            // alone. The length is not restored: a world that scales by 2 doubles lambert.
            const Vector3 n = moved ? Vector3{v.nx * w.m[0][0] + v.ny * w.m[1][0] + v.nz * w.m[2][0],
                                              v.nx * w.m[0][1] + v.ny * w.m[1][1] + v.nz * w.m[2][1],
                                              v.nx * w.m[0][2] + v.ny * w.m[1][2] + v.nz * w.m[2][2]}
                                    : Vector3{v.nx, v.ny, v.nz};
            const float lambert = maths::dot(n, toLight);
            if (lambert > 0) {
                const float cr = static_cast<float>(v.diffuse >> 16 & 0xFFu) / 255.0f;
                const float cg = static_cast<float>(v.diffuse >> 8 & 0xFFu) / 255.0f;
                const float cb = static_cast<float>(v.diffuse & 0xFFu) / 255.0f;
                dr += cr * s.light.diffuse.r * lambert;
                dg += cg * s.light.diffuse.g * lambert;
                db += cb * s.light.diffuse.b * lambert;
                const Vector3 toEye = maths::normalize({s.eye.x - p.x, s.eye.y - p.y, s.eye.z - p.z});
                const Vector3 half = maths::normalize({toEye.x + toLight.x, toEye.y + toLight.y, toEye.z + toLight.z});
                const float facing = maths::dot(n, half);
                // The cutoff is never negative, so std::pow gets a positive base here.
                if (facing > cutoff) {
                    const float k = std::pow(facing, m.power);
                    sr = m.specular.r * s.light.specular.r * k;
                    sg = m.specular.g * s.light.specular.g * k;
                    sb = m.specular.b * s.light.specular.b * k;
                }
            }
        }
        o.diffuse = packRgba(dr, dg, db, static_cast<float>(v.diffuse >> 24) / 255.0f);
        o.specular = packRgba(sr, sg, sb, 0);
    }
}

#if defined(__SSE2__)
// The common case (lit, light on, world at rest) four vertices at a time; the highlight's
// power is taken per lane only where it can show.
uint32_t lightFour(const LightingState& s, const Vertex* in, uint32_t count, LitVertex* out) {
    // Handles the largest multiple of four within count and returns it: 10 vertices give 8, and
    // the caller lights the other two. It reads neither the world matrix nor the two on/off flags,
    // so the caller must have checked them.
    const Vector3 l = maths::normalize({-s.light.direction.x, -s.light.direction.y, -s.light.direction.z});
    const Material& m = s.material;
    const float cutoff = highlightCutoff(s);
    const __m128 lx = _mm_set1_ps(l.x), ly = _mm_set1_ps(l.y), lz = _mm_set1_ps(l.z);
    const __m128 ex = _mm_set1_ps(s.eye.x), ey = _mm_set1_ps(s.eye.y), ez = _mm_set1_ps(s.eye.z);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), byteScale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    const __m128 inv255 = _mm_set1_ps(1.0f / 255.0f);
    const __m128 ldr = _mm_set1_ps(s.light.diffuse.r * (1.0f / 255.0f)),
                 ldg = _mm_set1_ps(s.light.diffuse.g * (1.0f / 255.0f)),
                 ldb = _mm_set1_ps(s.light.diffuse.b * (1.0f / 255.0f));
    const __m128 ar = _mm_set1_ps(m.ambient.r * (s.globalAmbient.r + s.light.ambient.r) + m.emissive.r);
    const __m128 ag = _mm_set1_ps(m.ambient.g * (s.globalAmbient.g + s.light.ambient.g) + m.emissive.g);
    const __m128 ab = _mm_set1_ps(m.ambient.b * (s.globalAmbient.b + s.light.ambient.b) + m.emissive.b);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const auto toBytes = [&](__m128 v) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(v, zero), one), byteScale), half));
    };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Vertex* v = in + i;
        // Two 4 x 4 transposes turn four vertices (x y z nx | ny nz colour u) into lanes.
        const float* raw = &v[0].x;
        // This relies on Vertex being nine packed 4-byte fields: x y z, nx ny nz, colour, u, v.
        // Vertex k starts at raw + 9k, and the loads are unaligned because 36 bytes is no multiple
        // of 16. The last load below covers floats 31 to 34, inside the 36 of the group; v is
        // copied separately later.
        __m128 px = _mm_loadu_ps(raw), py = _mm_loadu_ps(raw + 9), pz = _mm_loadu_ps(raw + 18),
               nx = _mm_loadu_ps(raw + 27);
        _MM_TRANSPOSE4_PS(px, py, pz, nx);
        __m128 ny = _mm_loadu_ps(raw + 4), nz = _mm_loadu_ps(raw + 13), colorBits = _mm_loadu_ps(raw + 22),
               us = _mm_loadu_ps(raw + 31);
        _MM_TRANSPOSE4_PS(ny, nz, colorBits, us);
        // The colour travelled through the float registers as raw bits; the cast reinterprets
        // them, where a conversion would change the value.
        const __m128i color = _mm_castps_si128(colorBits);
        const __m128 lambert = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, lx), _mm_mul_ps(ny, ly)), _mm_mul_ps(nz, lz));
        const __m128 lit = _mm_max_ps(lambert, zero);
        const __m128 cr = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(color, 16), byteMask));
        const __m128 cg = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(color, 8), byteMask));
        const __m128 cb = _mm_cvtepi32_ps(_mm_and_si128(color, byteMask));
        const __m128 ca = _mm_cvtepi32_ps(_mm_srli_epi32(color, 24));
        const __m128i diffuse =
            _mm_or_si128(_mm_or_si128(toBytes(_mm_add_ps(ar, _mm_mul_ps(_mm_mul_ps(cr, ldr), lit))),
                                      _mm_slli_epi32(toBytes(_mm_add_ps(ag, _mm_mul_ps(_mm_mul_ps(cg, ldg), lit))), 8)),
                         _mm_or_si128(_mm_slli_epi32(toBytes(_mm_add_ps(ab, _mm_mul_ps(_mm_mul_ps(cb, ldb), lit))), 16),
                                      _mm_slli_epi32(toBytes(_mm_mul_ps(ca, inv255)), 24)));
        // Half vector between the directions to the eye (local viewer) and to the light.
        const __m128 dx = _mm_sub_ps(ex, px), dy = _mm_sub_ps(ey, py), dz = _mm_sub_ps(ez, pz);
        // A vertex exactly at the eye yields 1 / 0 and then 0 times infinity, a NaN. The
        // greater-than test below is false for NaN, so such a vertex gets no highlight.
        const __m128 dk = _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)),
                                                                 _mm_mul_ps(dz, dz))));
        const __m128 hx = _mm_add_ps(_mm_mul_ps(dx, dk), lx), hy = _mm_add_ps(_mm_mul_ps(dy, dk), ly),
                     hz = _mm_add_ps(_mm_mul_ps(dz, dk), lz);
        const __m128 hk = _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(hx, hx), _mm_mul_ps(hy, hy)),
                                                                 _mm_mul_ps(hz, hz))));
        const __m128 facing =
            _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, hx), _mm_mul_ps(ny, hy)), _mm_mul_ps(nz, hz)), hk);
        // One bit per lane, set where the surface faces the light and the highlight can show:
        // lanes 0 and 2 give 5.
        const int shows =
            _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(lambert, zero), _mm_cmpgt_ps(facing, _mm_set1_ps(cutoff))));

        // Back to vertices: (x y z u) per lane, then v and the colours.
        __m128 xyzu0 = px, xyzu1 = py, xyzu2 = pz, xyzu3 = us;
        _MM_TRANSPOSE4_PS(xyzu0, xyzu1, xyzu2, xyzu3);
        const __m128 rows[4] = {xyzu0, xyzu1, xyzu2, xyzu3};
        alignas(16) float facingOf[4];
        alignas(16) uint32_t diffuseOf[4];
        _mm_store_ps(facingOf, facing);
        _mm_store_si128(reinterpret_cast<__m128i*>(diffuseOf), diffuse);
        for (int lane = 0; lane < 4; ++lane) {
            LitVertex& o = out[i + lane];
            // One store fills four fields, which works only while u follows z directly in
            // LitVertex; the header's static_assert holds that.
            _mm_storeu_ps(&o.x, rows[lane]);  // x, y, z, u
            o.v = v[lane].v;
            o.diffuse = diffuseOf[lane];
            o.specular = 0;
            if (shows & (1 << lane)) {
                const float k = std::pow(facingOf[lane], m.power);
                o.specular = packRgba(m.specular.r * s.light.specular.r * k, m.specular.g * s.light.specular.g * k,
                                      m.specular.b * s.light.specular.b * k, 0);
            }
        }
    }
    return i;
}
#endif

}  // namespace

void lightVertices(const LightingState& s, const Vertex* in, uint32_t count, LitVertex* out) {
    uint32_t done = 0;
#if defined(__SSE2__)
    if (s.lighting && s.lightEnabled && isIdentity(s.world)) done = lightFour(s, in, count, out);
#endif
    lightRange(s, in + done, count - done, out + done);
}

}  // namespace platform::render
