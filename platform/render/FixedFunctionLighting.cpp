#include "platform/render/FixedFunctionLighting.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

using maths::Vector3;

namespace {

uint32_t toByte(float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

uint32_t packRgba(float r, float g, float b, float a) {
    return toByte(r) | toByte(g) << 8 | toByte(b) << 16 | toByte(a) << 24;
}

// ARGB vertex colour to RGBA8 bytes.
uint32_t swizzle(uint32_t argb) {
    return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16 | (argb & 0xFF000000u);
}

}  // namespace

void lightVertices(const LightingState& s, const Vertex* in, uint32_t count, LitVertex* out) {
    const maths::Matrix& w = s.world;
    const Vector3 toLight = maths::normalize({-s.light.direction.x, -s.light.direction.y, -s.light.direction.z});
    const Material& m = s.material;
    const float ambientR = m.ambient.r * (s.globalAmbient.r + (s.lightEnabled ? s.light.ambient.r : 0)) + m.emissive.r;
    const float ambientG = m.ambient.g * (s.globalAmbient.g + (s.lightEnabled ? s.light.ambient.g : 0)) + m.emissive.g;
    const float ambientB = m.ambient.b * (s.globalAmbient.b + (s.lightEnabled ? s.light.ambient.b : 0)) + m.emissive.b;
    for (uint32_t i = 0; i < count; ++i) {
        const Vertex& v = in[i];
        LitVertex& o = out[i];
        const Vector3 p = maths::transformCoord({v.x, v.y, v.z}, w);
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
        const float cr = static_cast<float>(v.diffuse >> 16 & 0xFFu) / 255.0f;
        const float cg = static_cast<float>(v.diffuse >> 8 & 0xFFu) / 255.0f;
        const float cb = static_cast<float>(v.diffuse & 0xFFu) / 255.0f;
        const float ca = static_cast<float>(v.diffuse >> 24) / 255.0f;
        float dr = ambientR, dg = ambientG, db = ambientB;
        float sr = 0, sg = 0, sb = 0;
        if (s.lightEnabled) {
            const Vector3 n{v.nx * w.m[0][0] + v.ny * w.m[1][0] + v.nz * w.m[2][0],
                            v.nx * w.m[0][1] + v.ny * w.m[1][1] + v.nz * w.m[2][1],
                            v.nx * w.m[0][2] + v.ny * w.m[1][2] + v.nz * w.m[2][2]};
            const float lambert = maths::dot(n, toLight);
            if (lambert > 0) {
                dr += cr * s.light.diffuse.r * lambert;
                dg += cg * s.light.diffuse.g * lambert;
                db += cb * s.light.diffuse.b * lambert;
                const Vector3 toEye = maths::normalize({s.eye.x - p.x, s.eye.y - p.y, s.eye.z - p.z});
                const Vector3 half = maths::normalize({toEye.x + toLight.x, toEye.y + toLight.y, toEye.z + toLight.z});
                const float facing = maths::dot(n, half);
                if (facing > 0) {
                    const float k = std::pow(facing, m.power);
                    sr = m.specular.r * s.light.specular.r * k;
                    sg = m.specular.g * s.light.specular.g * k;
                    sb = m.specular.b * s.light.specular.b * k;
                }
            }
        }
        o.diffuse = packRgba(dr, dg, db, ca);
        o.specular = packRgba(sr, sg, sb, 0);
    }
}

}  // namespace platform::render
